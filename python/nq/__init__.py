"""Drive an NQ arm from Python over the installed libNQ_Service."""
