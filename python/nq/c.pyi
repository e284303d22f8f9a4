# nq.c is made at import from the library's headers (_c_decls.py): every C name is
# there, typed by ctypes at run time.
import ctypes
from typing import Any, Dict

lib: ctypes.CDLL
STATUS_NAMES: Dict[int, str]

def __getattr__(name: str) -> Any: ...
