# An FTP server on loopback for the client's integration tests and benchmark.
# Usage: ftp_server.py ROOT USER PASSWORD [OPTION...]
# Prints the port it listens on as one line, then serves until killed.
#
# The options make it misbehave the way real servers do:
#   --refuse-rename-over   RNTO onto an existing name is refused (550)
#   --no-new-files         STOR of a name that does not exist yet is refused
#   --short                RETR sends the first half of the file, then 226
#   --long                 RETR sends the file twice, then 226
#   --drop-after=N         a transfer of a file whose name does not start
#                          with "." closes the connection after N bytes
#   --drop-upload-after=N  a STOR of any name closes the connection after N bytes
#   --cut-upload=N         a STOR keeps the first N bytes only, then 226
#   --drop-on=CMD:K        the K-th command CMD closes the connection unanswered
#   --answerless=CMD:K     the K-th command CMD is carried out, then the
#                          connection closes before the reply
#   --slow=BYTES           data flows at most BYTES a second
#   --no-size, --no-mdtm   SIZE or MDTM is not implemented (502)
#   --hide-dot-names       names starting with "." are in no listing, even
#                          when asked for by name
# SIGUSR1 closes every control connection, then prints "dropped" as a line.
# A line "configure OPTION..." on the standard input replaces the options (as
# if the server had been started with those), then prints "configured".
import errno
import io
import logging
import os
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

OPTIONS = {}


def drop(handler):
    # Closed from the event loop, not from inside a read or write of the data.
    if handler is not None:
        handler.ioloop.call_later(0, handler.close)


class DroppingFile:
    """A file that ends the connection once N bytes went through."""

    def __init__(self, inner, limit, handler):
        self.inner, self.limit, self.handler = inner, limit, handler
        self.name = inner.name
        self.count = 0
        self.closed = False

    def read(self, size=-1):
        if self.count >= self.limit:
            drop(self.handler)
            self.handler = None
            return b"\0" * 65536  # what the dropped connection never delivers
        data = self.inner.read(min(size if size > 0 else 65536, self.limit - self.count))
        self.count += len(data)
        return data

    def write(self, data):
        keep = data[: max(0, self.limit - self.count)]
        self.inner.write(keep)
        self.count += len(data)
        if self.count >= self.limit:
            self.inner.flush()
            drop(self.handler)
            self.handler = None
        return len(data)

    def seek(self, *args):
        return self.inner.seek(*args)

    def tell(self):
        return self.inner.tell()

    def close(self):
        self.closed = True
        self.inner.close()


class CuttingFile:
    """A file that keeps the first N bytes written and drops the rest."""

    def __init__(self, inner, limit):
        self.inner, self.limit = inner, limit
        self.name = inner.name
        self.count = 0
        self.closed = False

    def write(self, data):
        self.inner.write(data[: max(0, self.limit - self.count)])
        self.count += len(data)
        return len(data)

    def close(self):
        self.closed = True
        self.inner.close()


class MemoryFile(io.BytesIO):
    def __init__(self, data, name):
        super().__init__(data)
        self.name = name

    def fileno(self):
        raise io.UnsupportedOperation("no descriptor")


class TestFS(AbstractedFS):
    def listdir(self, path):
        names = super().listdir(path)
        if OPTIONS.get("hide-dot-names"):
            names = [name for name in names if not name.startswith(".")]
        return names

    def format_list(self, basedir, listing, ignore_err=True):
        if OPTIONS.get("hide-dot-names"):
            listing = [name for name in listing if not name.startswith(".")]
        return super().format_list(basedir, listing, ignore_err)

    def open(self, filename, mode):
        if "w" in mode and OPTIONS.get("no-new-files") and not os.path.exists(filename):
            raise PermissionError(errno.EACCES, "No new files here")
        inner = super().open(filename, mode)
        if "r" in mode and "+" not in mode and (OPTIONS.get("short") or OPTIONS.get("long")):
            data = inner.read()
            inner.close()
            data = data[: len(data) // 2] if OPTIONS.get("short") else data + data
            inner = MemoryFile(data, filename)
        if "w" in mode and OPTIONS.get("cut-upload"):
            return CuttingFile(inner, int(OPTIONS["cut-upload"]))
        if "w" in mode and OPTIONS.get("drop-upload-after"):
            return DroppingFile(inner, int(OPTIONS["drop-upload-after"]), self.cmd_channel)
        limit = OPTIONS.get("drop-after")
        if limit is not None and not os.path.basename(filename).startswith("."):
            return DroppingFile(inner, int(limit), self.cmd_channel)
        return inner

    def rename(self, src, dst):
        if OPTIONS.get("refuse-rename-over") and os.path.lexists(dst):
            raise FileExistsError(errno.EEXIST, "Destination exists")
        return super().rename(src, dst)


class TestHandler(FTPHandler):
    counts = {}

    def pre_process_command(self, line, cmd, arg):
        if (cmd == "SIZE" and OPTIONS.get("no-size")) or (cmd == "MDTM" and OPTIONS.get("no-mdtm")):
            self.respond("502 Command not implemented.")
            return
        rule = OPTIONS.get("drop-on")
        if rule:
            name, nth = rule.split(":")
            if cmd == name:
                TestHandler.counts[cmd] = TestHandler.counts.get(cmd, 0) + 1
                if TestHandler.counts[cmd] == int(nth):
                    self.close()
                    return
        rule = OPTIONS.get("answerless")
        if rule:
            name, nth = rule.split(":")
            if cmd == name:
                TestHandler.counts[cmd] = TestHandler.counts.get(cmd, 0) + 1
                if TestHandler.counts[cmd] == int(nth):
                    self.respond = lambda *args, **kwargs: None
                    super().pre_process_command(line, cmd, arg)
                    self.close()
                    return
        return super().pre_process_command(line, cmd, arg)


def configure(options):
    OPTIONS.clear()
    for option in options:
        key, _, value = option[2:].partition("=")
        OPTIONS[key] = value if value else True
    TestHandler.counts = {}
    if "slow" in OPTIONS:
        ThrottledDTPHandler.read_limit = int(OPTIONS["slow"])
        ThrottledDTPHandler.write_limit = int(OPTIONS["slow"])
        TestHandler.dtp_handler = ThrottledDTPHandler
    else:
        TestHandler.dtp_handler = DTPHandler


def read_commands():
    for line in sys.stdin:
        words = line.split()
        if words and words[0] == "configure":
            configure(words[1:])
            print("configured", flush=True)


def main():
    root, user, password = sys.argv[1:4]
    configure(sys.argv[4:])
    logging.basicConfig(level=logging.CRITICAL)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = TestHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = TestFS
    handler.permit_foreign_addresses = False
    # A refused log-in is answered at once: the client's handling of the
    # refusal is what the tests look at, not the server's pause against guessing.
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)

    def drop_all(signum, frame):
        for channel in list(server.ioloop.socket_map.values()):
            if isinstance(channel, FTPHandler):
                channel.close()
        print("dropped", flush=True)

    signal.signal(signal.SIGUSR1, drop_all)
    threading.Thread(target=read_commands, daemon=True).start()
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
