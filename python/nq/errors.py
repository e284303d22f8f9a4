"""The exception a status other than 0 becomes."""


class NqError(Exception):
    """A call returned a status other than 0 (NQ_OK).

    status: the number. name: its name in nq_status.h (NQ_ERR_TIMEOUT, ...), or None
    for a number the library does not define: a status the controller reported, handed
    on as it came. call: the C function that returned it. detail: what the call also
    reported, when it did (the line an upload's refusal names, ...).
    """

    def __init__(self, status, call, detail=None):
        from . import c

        self.status = status
        self.name = c.STATUS_NAMES.get(status)
        self.call = call
        self.detail = detail
        what = self.name or "the controller's own error number"
        text = "%s returned %d (%s)" % (call, status, what)
        if detail is not None:
            text += ": %s" % (detail,)
        super().__init__(text)


def check(status, call, detail=None):
    """Raises NqError for a status other than 0."""
    if status != 0:
        raise NqError(status, call, detail)
