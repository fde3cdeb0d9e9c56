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
  --stall-after N     never answer a read at or past offset N (a link that dies mid-file)
  --max-read N        answer every read with at most N bytes (servers that cap replies)
  --short-read-at N   answer the first read at or past offset N with half of what it asked
  --rate N            the server's bytes reach the client at N bytes a second (a slow link)
  --endless NAME      list a file NAME that reports 1000 bytes and never ends
  --extra-name NAME   add a made-up entry to every listing (names with separators, too long)
  --fail-last NAME    list a file NAME last whose opening fails (an error that ends a visit)
  --no-password       refuse password login (public keys only)
  --kbdint PROMPT     log in by keyboard-interactive only, asking these prompts (answers
                      not echoed); the password must answer the first, "123456" any other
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
    p.add_argument("--stall-after", type=int, default=-1)
    p.add_argument("--max-read", type=int, default=0)
    p.add_argument("--short-read-at", type=int, default=-1)
    p.add_argument("--rate", type=int, default=0)
    p.add_argument("--endless")
    p.add_argument("--extra-name", action="append", default=[])
    p.add_argument("--ciphers")
    p.add_argument("--fail-last")
    p.add_argument("--no-password", action="store_true")
    p.add_argument("--kbdint", action="append", default=[])
    return p.parse_args()


ARGS = parse()


class Server(asyncssh.SSHServer):
    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return not ARGS.no_password and not ARGS.kbdint

    def kbdint_auth_supported(self):
        return bool(ARGS.kbdint)

    def get_kbdint_challenge(self, username, lang, submethods):
        return "", "", "", [(p, False) for p in ARGS.kbdint]

    def validate_kbdint_response(self, username, responses):
        want = [ARGS.password] + ["123456"] * (len(ARGS.kbdint) - 1)
        return username == ARGS.user and list(responses) == want

    def validate_password(self, username, password):
        return username == ARGS.user and password == ARGS.password


def made_up(name, size=1):
    return asyncssh.SFTPName(os.fsencode(name), attrs=asyncssh.SFTPAttrs(
        type=asyncssh.FILEXFER_TYPE_REGULAR, size=size, permissions=0o100644))


class Endless:
    """The open file behind --endless: any read gets all it asks for."""


SHORT_READ_DONE = False
ENDLESS_PATTERN = bytes(range(251))


class Sftp(asyncssh.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=ARGS.root.encode())

    async def listdir(self, path):
        if ARGS.stall == "opendir":
            await asyncio.Event().wait()
        names = list(super().listdir(path))
        # Made-up entries come first (after "." and ".."), so the tests see
        # the visit go on past them.
        extra = [made_up(n) for n in ARGS.extra_name]
        if ARGS.endless:
            extra.append(made_up(ARGS.endless, 1000))
        last = [made_up(ARGS.fail_last)] if ARGS.fail_last else []
        return names[:2] + extra + names[2:] + last

    def _endless(self, path):
        return ARGS.endless and os.path.basename(path) == os.fsencode(ARGS.endless)

    def open(self, path, pflags, attrs):
        if ARGS.fail_last and os.path.basename(path) == os.fsencode(ARGS.fail_last):
            raise asyncssh.SFTPFailure("made to fail")
        if self._endless(path):
            return Endless()
        return super().open(path, pflags, attrs)

    def fstat(self, file_obj):
        if isinstance(file_obj, Endless):
            return asyncssh.SFTPAttrs(type=asyncssh.FILEXFER_TYPE_REGULAR, size=1000, permissions=0o100644)
        return super().fstat(file_obj)

    def close(self, file_obj):
        if not isinstance(file_obj, Endless):
            return super().close(file_obj)

    async def read(self, file_obj, offset, size):
        global SHORT_READ_DONE
        if ARGS.stall == "read" or (0 <= ARGS.stall_after <= offset):
            await asyncio.Event().wait()
        if ARGS.read_delay_ms:
            await asyncio.sleep(ARGS.read_delay_ms / 1000.0)
        if ARGS.max_read:
            size = min(size, ARGS.max_read)
        if 0 <= ARGS.short_read_at <= offset and not SHORT_READ_DONE:
            SHORT_READ_DONE = True
            size = max(1, size // 2)
        if isinstance(file_obj, Endless):
            start = offset % 251
            return (ENDLESS_PATTERN * (size // 251 + 2))[start:start + size]
        return super().read(file_obj, offset, size)


async def throttled_proxy(target_port):
    """A listening socket whose connections reach the SSH server on
    `target_port`, the server's bytes trickling back at --rate bytes a second."""
    step = 0.05
    per_step = max(1, int(ARGS.rate * step))

    async def pipe(reader, writer, throttle):
        try:
            while True:
                data = await reader.read(per_step if throttle else 65536)
                if not data:
                    break
                writer.write(data)
                await writer.drain()
                if throttle:
                    await asyncio.sleep(step * len(data) / per_step)
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    async def handle(creader, cwriter):
        sreader, swriter = await asyncio.open_connection("127.0.0.1", target_port)
        await asyncio.gather(pipe(creader, swriter, False), pipe(sreader, cwriter, True))

    return await asyncio.start_server(handle, "127.0.0.1", ARGS.port)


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
            Server, "127.0.0.1", 0 if ARGS.rate else ARGS.port,
            server_host_keys=[ARGS.host_key],
            authorized_client_keys=ARGS.authorized_keys,
            sftp_factory=Sftp, allow_scp=False, **extra)
        port = server.sockets[0].getsockname()[1]
        if ARGS.rate:
            proxy = await throttled_proxy(port)
            port = proxy.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    # Ends when the fixture closes our stdin or kills us.
    loop = asyncio.get_running_loop()
    done = asyncio.Event()
    loop.add_reader(sys.stdin.fileno(), lambda: done.set() if not os.read(sys.stdin.fileno(), 4096) else None)
    await done.wait()


asyncio.run(main())
