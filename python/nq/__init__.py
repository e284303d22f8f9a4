"""Drive an arm's controller from Python through the installed libNQ_Service.

nq.Arm is one connection with the daily calls; nq.c is the library's whole C interface
under its C names; nq.NqError is what a status other than 0 becomes (NqConnectionError
and NqTimeoutError where it means that); nq.Move is a move sent with block=False;
nq.urdf(model) is an arm model's URDF.
"""

from .arm import Arm
from .description import urdf
from .errors import NqConnectionError, NqError, NqTimeoutError
from .move import Move

# The library's version, which the package goes with.
__version__ = "4.3.7"

__all__ = ["Arm", "Move", "NqConnectionError", "NqError", "NqTimeoutError", "__version__", "urdf"]
