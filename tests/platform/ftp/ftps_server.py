#!/usr/bin/env python3
# A local FTP server for the upload tests: one user on a loopback port that
# the system chooses; the first line written is "PORT <n>".
# Modes: "tls" (TLS required on control and data), "plain" (no TLS offered),
# "drop" (TLS, but the server ends after the first kilobyte of a file),
# "stall" (TLS, but the server stops reading a file after its first
# kilobyte and never answers again), "late" (TLS, but the server ends a
# data connection's handshake only a while after its reply to STOR, as a
# busy one may, so that its last handshake message reaches a client that has
# written the whole file by then), "silent" (connections are accepted and
# never answered, not even with a greeting).
import ctypes
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer


def _no_session_tickets(connection):
    # With TLS 1.3 the server's session tickets come after the handshake. On
    # a data connection the client only writes and may close it with a ticket
    # unread; its system then resets the connection and the server loses the
    # end of the file. Servers leave the tickets out there; so does this one,
    # except in "late" mode, which is about just that loss.
    from OpenSSL._util import ffi
    libssl = ctypes.CDLL("libssl.so.3")
    libssl.SSL_set_num_tickets.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    libssl.SSL_set_num_tickets(int(ffi.cast("uintptr_t", connection._ssl)), 0)


class EagerTlsDTP(TLS_DTPHandler):
    session_tickets = False

    def secure_connection(self, ssl_context):
        super().secure_connection(ssl_context)
        if not self.session_tickets and not self._closed:
            _no_session_tickets(self.socket)

    # Clients may start the data connection's TLS handshake before they send
    # STOR; the stock handler closes a data connection that is readable
    # before a transfer command.
    def readable(self):
        if not self.receive and not self._initialized:
            return self._ssl_accepting or self._ssl_want_read
        return super().readable()


class DroppingDTP(EagerTlsDTP):
    def handle_read_event(self):  # the stock handler reads here directly
        super().handle_read_event()
        if self.tot_bytes_received > 1024:
            os._exit(1)  # the server goes away mid-file


class StallingDTP(EagerTlsDTP):
    def readable(self):
        if self._ssl_established and self.tot_bytes_received > 1024:
            return False  # the server hangs mid-file
        return super().readable()


class LateTlsDTP(EagerTlsDTP):
    session_tickets = True
    _hello_read = False

    def __init__(self, sock, cmd_channel):
        # A fixed, small window: most of a file waits at the client's end.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
        super().__init__(sock, cmd_channel)

    def handle_read_event(self):
        if self._hello_read and not self._ssl_established and not self.receive:
            self.ioloop.unregister(self._fileno)  # until the transfer command
            return
        super().handle_read_event()
        self._hello_read = True

    def enable_receiving(self, type, cmd):
        super().enable_receiving(type, cmd)
        if not self._ssl_established:
            self.ioloop.unregister(self._fileno)
            self.call_later(0.3, self.modify_ioloop_events, self.ioloop.READ)


class Tls(TLS_FTPHandler):
    @classmethod
    def get_ssl_context(cls):
        # Clients resume the control connection's TLS session on the data
        # connections, which needs a session id context.
        fresh = cls.ssl_context is None
        context = super().get_ssl_context()
        if fresh:
            context.set_session_id(b"kesto-ftp-test")
        return context


def silent():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT", listener.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)  # kept open, never read nor answered


def main():
    root, cert, key, mode = sys.argv[1:5]
    if mode == "silent":
        return silent()
    authorizer = DummyAuthorizer()
    authorizer.add_user("lehrer", "geheim", root, perm="elradfmwMT")
    if mode == "plain":
        handler = type("Plain", (FTPHandler,), {})
    else:
        handler = type("TlsServer", (Tls,), {"ssl_context": None})
        handler.certfile = cert
        handler.keyfile = key
        handler.tls_control_required = True
        handler.tls_data_required = True
        handler.dtp_handler = {"drop": DroppingDTP,
                               "stall": StallingDTP,
                               "late": LateTlsDTP}.get(mode, EagerTlsDTP)
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0.05
    handler.banner = "ready"
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT", server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
