/*
 * Writes a byte vector to disk through C stdio and keeps the text of the last failure in one
 * shared string. Each failing step of writeBytes goes through failed, which stores path and reason
 * and returns false. A later success does not clear that string, so read writeFailure right after
 * a false result.
 */
#include "write_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fixtures {

namespace {
std::string g_writeFailure;

bool failed(const std::string& path, int error) {
    g_writeFailure = path + ": " + (error ? std::strerror(error) : "short write");
    return false;
}
}  // namespace

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Cleared so that a short write which sets no error is not blamed on an older errno.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return failed(path, errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved before fclose, which may change errno.
    const int writeError = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written) return failed(path, writeError);
    if (!closed) return failed(path, errno);
    return true;
}

std::string writeFailure() { return g_writeFailure; }

const char* writeReason(int error) { return error ? std::strerror(error) : "the picture does not fit the file format"; }

}  // namespace fixtures
