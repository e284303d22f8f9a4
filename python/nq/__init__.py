"""Drive an arm's controller from Python through the installed libNQ_Service.

nq.Arm is one connection with the daily calls; nq.c is the library's whole C interface
under its C names; nq.NqError is what a status other than 0 becomes; nq.urdf(model) is an arm model's URDF.
"""

from .arm import Arm
from .description import urdf
from .errors import NqError

__all__ = ["Arm", "NqError", "urdf"]
