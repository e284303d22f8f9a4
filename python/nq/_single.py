"""What neither copies nor pickles: objects that stand for one thing of this process."""


class Single:
    """copy.copy, copy.deepcopy and pickle raise TypeError saying why: a copy would
    share the one thing (and close it when dropped), and no other process has it."""

    _SINGLE = "it stands for one thing of this process"

    def __reduce_ex__(self, protocol: object) -> object:
        raise TypeError("an nq.%s cannot be copied or pickled: %s" % (type(self).__name__, self._SINGLE))
