#!/usr/bin/python3
"""A folder served again through FUSE with every operation delayed: a home on a
slow network as the window's thread meets it (sshfs over a link with a long
round trip), made without a network. Every operation is also logged with the
moment it was answered, so that the caller can count the round trips of a
stretch of time.

    slowfs.py SOURCE MOUNTPOINT --delay-ms 100 --log FILE [--cache-s 0] [-f]

By default the kernel keeps no attributes or names (attr_timeout,
entry_timeout and negative_timeout 0), so each look at a file, and at each
folder on the way to it, is a round trip: the worst case. --cache-s 1 keeps
them for a second, as libfuse does by default (and sshfs on top of its own
cache). Runs in the foreground with -f; fusermount -u MOUNTPOINT ends it.
"""

import errno
import os
import sys
import threading
import time

import fuse
from fuse import Fuse

fuse.fuse_python_api = (0, 2)


class Handle:
    def __init__(self, fd):
        self.fd = fd


class SlowFS(Fuse):
    def __init__(self, *args, **kwargs):
        Fuse.__init__(self, *args, **kwargs)
        self.source = None
        self.delay_ms = 0
        self.log = None
        self._log_lock = threading.Lock()

    def _trip(self, op, path=''):
        if self.delay_ms:
            time.sleep(self.delay_ms / 1000)
        if self.log:
            with self._log_lock:
                self.log.write(f'{time.monotonic():.6f} {op} {path}\n')
                self.log.flush()

    def _real(self, path):
        return os.path.join(self.source, path.lstrip('/'))

    def getattr(self, path):
        self._trip('getattr', path)
        return os.lstat(self._real(path))

    def access(self, path, mode):
        self._trip('access', path)
        if not os.access(self._real(path), mode):
            return -errno.EACCES

    def readlink(self, path):
        self._trip('readlink', path)
        return os.readlink(self._real(path))

    def readdir(self, path, offset):
        self._trip('readdir', path)
        for name in ['.', '..'] + os.listdir(self._real(path)):
            yield fuse.Direntry(name)

    def mkdir(self, path, mode):
        self._trip('mkdir', path)
        os.mkdir(self._real(path), mode)

    def rmdir(self, path):
        self._trip('rmdir', path)
        os.rmdir(self._real(path))

    def unlink(self, path):
        self._trip('unlink', path)
        os.unlink(self._real(path))

    def symlink(self, target, path):
        self._trip('symlink', path)
        os.symlink(target, self._real(path))

    def rename(self, old, new):
        self._trip('rename', new)
        os.rename(self._real(old), self._real(new))

    def link(self, target, path):
        self._trip('link', path)
        os.link(self._real(target), self._real(path))

    def chmod(self, path, mode):
        self._trip('chmod', path)
        os.chmod(self._real(path), mode)

    def chown(self, path, uid, gid):
        self._trip('chown', path)
        os.chown(self._real(path), uid, gid)

    def truncate(self, path, size):
        self._trip('truncate', path)
        os.truncate(self._real(path), size)

    def utimens(self, path, ts_acc, ts_mod):
        self._trip('utimens', path)
        os.utime(self._real(path), ns=(ts_acc.tv_sec * 10**9 + ts_acc.tv_nsec,
                                       ts_mod.tv_sec * 10**9 + ts_mod.tv_nsec))

    def statfs(self):
        self._trip('statfs')
        return os.statvfs(self.source)

    # Files: one descriptor of the source per open (an int returned would be
    # taken for an error code).
    def open(self, path, flags):
        self._trip('open', path)
        return Handle(os.open(self._real(path), flags & ~(os.O_CREAT | os.O_EXCL)))

    def create(self, path, flags, mode):
        self._trip('create', path)
        return Handle(os.open(self._real(path), flags | os.O_CREAT, mode))

    def read(self, path, size, offset, fd):
        self._trip('read', path)
        return os.pread(fd.fd, size, offset)

    def write(self, path, data, offset, fd):
        self._trip('write', path)
        return os.pwrite(fd.fd, data, offset)

    def fgetattr(self, path, fd):
        self._trip('getattr', path)
        return os.fstat(fd.fd)

    def ftruncate(self, path, size, fd):
        self._trip('truncate', path)
        os.ftruncate(fd.fd, size)

    def flush(self, path, fd):
        self._trip('flush', path)

    def fsync(self, path, datasync, fd):
        self._trip('fsync', path)
        os.fsync(fd.fd)

    def release(self, path, flags, fd):
        self._trip('release', path)
        os.close(fd.fd)


def main():
    args = sys.argv[1:]
    delay_ms, log = 0, None
    if '--delay-ms' in args:
        i = args.index('--delay-ms')
        delay_ms = float(args[i + 1])
        del args[i:i + 2]
    if '--log' in args:
        i = args.index('--log')
        log = open(args[i + 1], 'a', buffering=1)
        del args[i:i + 2]
    cache_s = 0.0
    if '--cache-s' in args:
        i = args.index('--cache-s')
        cache_s = float(args[i + 1])
        del args[i:i + 2]
    source = os.path.abspath(args.pop(0))
    server = SlowFS(version='%prog', usage=__doc__, dash_s_do='setsingle')
    server.source, server.delay_ms, server.log = source, delay_ms, log
    server.multithreaded = False
    server.parse(args + ['-o', f'attr_timeout={cache_s},entry_timeout={cache_s},negative_timeout={cache_s},'
                                'fsname=slowfs'],
                 errex=1)
    server.main()


if __name__ == '__main__':
    main()
