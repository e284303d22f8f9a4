"""Drive an arm's controller from Python through the installed libNQ_Service.

nq.Arm is one connection with the daily calls; nq.c is the library's whole C interface
under its C names; nq.NqError is what a status other than 0 becomes.
"""

from .arm import Arm
from .errors import NqError

__all__ = ["Arm", "NqError"]
