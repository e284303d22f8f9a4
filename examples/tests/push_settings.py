#!/usr/bin/env python3
"""Prints the push settings of the controller on 127.0.0.1:<port> as "on|off <port>",
asked for on a connection of its own."""
import json
import socket
import sys

with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=60) as s:
    s.sendall(b'{"command":"get_realtime_push"}\r\n')
    text = b""
    while True:
        chunk = s.recv(4096)
        if not chunk:
            sys.exit("the controller closed the connection without the push settings")
        text += chunk
        for line in text.split(b"\r\n")[:-1]:
            reply = json.loads(line)
            if reply.get("state") == "get_realtime_push":
                print("on" if reply["enable"] else "off", reply["port"])
                sys.exit(0)
