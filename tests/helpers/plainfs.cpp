// SPDX-License-Identifier: LGPL-2.1-or-later
// A FUSE passthrough of a directory that keeps what simple file systems lack
// away from its users: no hard links (EPERM), no rename flags (EINVAL), no modes
// (chmod fails with EPERM). For the store's tests of such file systems.
//   plainfs SOURCE MOUNTPOINT [fuse options]
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// Serves file system requests by calling the matching POSIX function on one source directory,
// whose descriptor main opens once and g_source holds from then on. Handlers that work by name
// pass their path through rel; open and create instead leave a descriptor in fi->fh, which read,
// write, fsync and release use without the path. Handlers return 0 or a byte count on success and
// a negated errno on failure. main must fill g_source before fuse_main, because requests are
// answered from inside that call.
static int g_source = -1;

// Paths come as "/a/b"; relative to the source directory's descriptor.
static const char *rel(const char *path)
{
    // An absolute path would make the *at calls ignore g_source and start at the host's root, so
    // "/a/b" becomes "a/b".
    while (*path == '/')
        ++path;
    // The mount's root "/" is empty by now, and an empty name fails with ENOENT; "." names the
    // source directory itself.
    return *path ? path : ".";
}

static int fs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    if (fi)
        return fstat(int(fi->fh), st) == 0 ? 0 : -errno;
    return fstatat(g_source, rel(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int fs_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t off,
    struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)off;
    (void)fi;
    (void)flags;
    const int fd = openat(g_source, rel(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return -errno;
    }
    struct dirent *e;
    // Offset 0 passed to fill means the whole listing is delivered in one call, which is why off
    // can be ignored.
    while ((e = readdir(dir)))
        fill(buf, e->d_name, nullptr, 0, fuse_fill_dir_flags(0));
    // Closes fd as well, since the stream owns it once fdopendir has succeeded.
    closedir(dir);
    return 0;
}

static int fs_open(const char *path, struct fuse_file_info *fi)
{
    const int fd = openat(g_source, rel(path), fi->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

static int fs_create(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    (void)mode;
    // The requested mode is dropped: with a umask of 022, a file asked for as 0600 is created as
    // 0644.
    const int fd = openat(g_source, rel(path), fi->flags & ~O_NOFOLLOW, 0644);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

static int fs_read(const char *path, char *buf, size_t size, off_t off, struct fuse_file_info *fi)
{
    (void)path;
    // pread takes its own offset, so parallel requests on one handle don't disturb a shared file
    // position.
    const ssize_t n = pread(int(fi->fh), buf, size, off);
    return n < 0 ? -errno : int(n);
}

static int fs_write(
    const char *path, const char *buf, size_t size, off_t off, struct fuse_file_info *fi)
{
    (void)path;
    const ssize_t n = pwrite(int(fi->fh), buf, size, off);
    return n < 0 ? -errno : int(n);
}

static int fs_release(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    close(int(fi->fh));
    return 0;
}

static int fs_fsync(const char *path, int datasync, struct fuse_file_info *fi)
{
    (void)path;
    const int r = datasync ? fdatasync(int(fi->fh)) : fsync(int(fi->fh));
    return r == 0 ? 0 : -errno;
}

static int fs_mkdir(const char *path, mode_t mode)
{
    (void)mode;
    return mkdirat(g_source, rel(path), 0755) == 0 ? 0 : -errno;
}

static int fs_unlink(const char *path)
{
    return unlinkat(g_source, rel(path), 0) == 0 ? 0 : -errno;
}

static int fs_rmdir(const char *path)
{
    return unlinkat(g_source, rel(path), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

static int fs_rename(const char *from, const char *to, unsigned int flags)
{
    // Refused rather than ignored: a caller passing RENAME_NOREPLACE would otherwise have an
    // existing target replaced by the plain rename below.
    if (flags)
        return -EINVAL;
    return renameat(g_source, rel(from), g_source, rel(to)) == 0 ? 0 : -errno;
}

static int fs_link(const char *from, const char *to)
{
    (void)from;
    (void)to;
    return -EPERM;
}

static int fs_chmod(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    (void)path;
    (void)mode;
    (void)fi;
    return -EPERM;
}

static int fs_truncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    if (fi)
        return ftruncate(int(fi->fh), size) == 0 ? 0 : -errno;
    const int fd = openat(g_source, rel(path), O_WRONLY);
    if (fd < 0)
        return -errno;
    // The result is taken before close, which may change errno.
    const int r = ftruncate(fd, size) == 0 ? 0 : -errno;
    close(fd);
    return r;
}

static int fs_utimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi)
{
    (void)fi;
    return utimensat(g_source, rel(path), tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static fuse_operations operations()
{
    // Value-initialised, so operations not assigned below stay null and libfuse applies its own
    // default to them.
    fuse_operations o {};
    o.getattr = fs_getattr;
    o.mkdir = fs_mkdir;
    o.unlink = fs_unlink;
    o.rmdir = fs_rmdir;
    o.rename = fs_rename;
    o.link = fs_link;
    o.chmod = fs_chmod;
    o.truncate = fs_truncate;
    o.open = fs_open;
    o.read = fs_read;
    o.write = fs_write;
    o.release = fs_release;
    o.fsync = fs_fsync;
    o.readdir = fs_readdir;
    o.create = fs_create;
    o.utimens = fs_utimens;
    return o;
}

int main(int argc, char *argv[])
{
    if (argc < 3) {
        fprintf(stderr, "usage: plainfs SOURCE MOUNTPOINT [fuse options]\n");
        return 2;
    }
    // Opened before fuse_main, which changes to "/" when it goes into the background; a relative
    // SOURCE would no longer resolve there.
    g_source = open(argv[1], O_RDONLY | O_DIRECTORY);
    if (g_source < 0) {
        perror(argv[1]);
        return 1;
    }
    char *args[16];
    int n = 0;
    args[n++] = argv[0];
    args[n++] = argv[2];
    // SOURCE is left out of what FUSE parses. Stopping at 15 keeps the last slot for the null:
    // program name, mount point and at most 13 options.
    for (int i = 3; i < argc && n < 15; ++i)
        args[n++] = argv[i];
    args[n] = nullptr;
    const fuse_operations o = operations();
    return fuse_main(n, args, &o, nullptr);
}
