#!/usr/bin/python3
# An FTP server on 127.0.0.1 for the publishing tests: one user, every
# right on one folder; with a certificate, explicit TLS (AUTH TLS) that the
# client must use on both the control and the data connections.
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def handler_class(arguments):
    if not arguments.certificate:
        return listing_as_others(FTPHandler)
    from pyftpdlib.handlers import TLS_FTPHandler
    handler = listing_as_others(TLS_FTPHandler)
    handler.certfile = arguments.certificate
    handler.keyfile = arguments.key
    handler.tls_control_required = True
    handler.tls_data_required = True
    return handler


def listing_as_others(base):
    # Listing a folder that does not exist gets 550 from the common servers
    # (vsftpd, ProFTPD, Pure-FTPd), which clients read as "not found"; this
    # one says 501, which they take for a failure.
    class Handler(base):
        def ftp_MLSD(self, path):
            if not self.fs.lexists(path):
                self.respond("550 No such file or directory.")
                return None
            return super().ftp_MLSD(path)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--certificate")
    parser.add_argument("--key")
    arguments = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(arguments.user, arguments.password, arguments.root, perm="elradfmwMT")
    handler = handler_class(arguments)
    handler.authorizer = authorizer

    server = FTPServer(("127.0.0.1", arguments.port), handler)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
