#!/usr/bin/python3
"""A small SSH/SFTP server for Glacelog's download tests and benchmark.

Listens on 127.0.0.1 only, serves the folder --root as "/", accepts one
user with a password (and, with --authorized-keys, that user's key, for
OpenSSH's sftp client in the benchmark). Prints "PORT <n>" once listening.

Misbehaviours the tests need:
  --read-delay-ms N   sleep before answering each read (a slow link)
  --stall banner      accept TCP connections but never speak SSH
  --stall opendir     never answer an opendir
  --stall read        never answer a read
  --extra-name NAME   add a made-up entry to every listing (names with separators)
"""
import argparse
import asyncio
import os
import sys
import warnings

warnings.filterwarnings("ignore")
import asyncssh  # noqa: E402


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--root", required=True)
    p.add_argument("--host-key", required=True, help="created when missing")
    p.add_argument("--key-type", default="ssh-ed25519")
    p.add_argument("--user", default="glace")
    p.add_argument("--password", default="secret")
    p.add_argument("--authorized-keys")
    p.add_argument("--read-delay-ms", type=float, default=0)
    p.add_argument("--stall", choices=["banner", "opendir", "read"])
    p.add_argument("--extra-name", action="append", default=[])
    p.add_argument("--ciphers")
    return p.parse_args()


ARGS = parse()


class Server(asyncssh.SSHServer):
    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return True

    def validate_password(self, username, password):
        return username == ARGS.user and password == ARGS.password


class Sftp(asyncssh.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=ARGS.root.encode())

    async def listdir(self, path):
        if ARGS.stall == "opendir":
            await asyncio.Event().wait()
        names = list(super().listdir(path))
        for extra in ARGS.extra_name:
            names.append(asyncssh.SFTPName(extra.encode(), attrs=asyncssh.SFTPAttrs(
                type=asyncssh.FILEXFER_TYPE_REGULAR, size=1, permissions=0o100644)))
        return names

    async def read(self, file_obj, offset, size):
        if ARGS.stall == "read":
            await asyncio.Event().wait()
        if ARGS.read_delay_ms:
            await asyncio.sleep(ARGS.read_delay_ms / 1000.0)
        return super().read(file_obj, offset, size)


async def silent(reader, writer):
    await asyncio.Event().wait()


async def main():
    if not os.path.exists(ARGS.host_key):
        key = asyncssh.generate_private_key(ARGS.key_type)
        key.write_private_key(ARGS.host_key)
        key.write_public_key(ARGS.host_key + ".pub")
    if ARGS.stall == "banner":
        server = await asyncio.start_server(silent, "127.0.0.1", ARGS.port)
        port = server.sockets[0].getsockname()[1]
    else:
        extra = {}
        if ARGS.ciphers:
            extra["encryption_algs"] = ARGS.ciphers.split(",")
        server = await asyncssh.create_server(
            Server, "127.0.0.1", ARGS.port,
            server_host_keys=[ARGS.host_key],
            authorized_client_keys=ARGS.authorized_keys,
            sftp_factory=Sftp, allow_scp=False, **extra)
        port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    # Ends when the fixture closes our stdin or kills us.
    loop = asyncio.get_running_loop()
    done = asyncio.Event()
    loop.add_reader(sys.stdin.fileno(), lambda: done.set() if not os.read(sys.stdin.fileno(), 4096) else None)
    await done.wait()


asyncio.run(main())
