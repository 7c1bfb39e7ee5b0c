// Small services of the network library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {
class Socket;
}

// When `text` (a 32-byte buffer) holds an empty string, fills it with 30
// lowercase hexadecimal digits of fresh UUID bytes, NUL-padded, and returns 1;
// otherwise returns 0 and leaves it unchanged.
int EnsureUuidString(char* text);

// Path parts for SplitPath's mask, written in this order.
constexpr int kPathDrive = 1;
constexpr int kPathDirectory = 2;
constexpr int kPathFileName = 4;
constexpr int kPathExtension = 8;

// Splits a GBK path into drive ("C:"), directory (up to its last '\' or '/'),
// file name and extension (from the file name's last '.') and writes the parts
// chosen by `mask` into `output` (emptied first).
void SplitPath(const char* path, int mask, std::string& output);

// The program's folder, ending with a separator.
void GetModuleDir(std::string& output);

// True only when the path exists and is a folder (want_directory non-zero)
// or exists and is not one (want_directory zero).
bool PathExists(const char* path, int want_directory);

// Copies `source` whole with its zero when `length` is -1, else at most
// `length` characters as a bounded copy does (zero-filling the rest, and no
// zero when the source is as long or longer).
char* CopyText(char* destination, const char* source, int length);

// Appends two lowercase hexadecimal digits per byte.
void BytesToHex(const uint8_t* bytes, size_t count, std::string& text);

// Fills the buffer with the bytes of new UUIDs, 16 at a time.  Returns 1, or
// 0 when the system can only give a locally unique one.
int CreateUuidBytes(uint8_t* buffer, size_t size);

// The number of halvings until n <= 1 (0 for n < 2).
int Log2Floor(int n);
// 2 to the n (1 for n < 1; 0 once the result leaves 32 bits).
uint32_t PowerOfTwo(int n);

// The system-version bits the socket liveness test asks for.
constexpr uint32_t kOsWin32s = 0x1;
constexpr uint32_t kOs9xOld = 0x2;
constexpr uint32_t kOs9xMinor10 = 0x4;
constexpr uint32_t kOs9xMinor90 = 0x8;
constexpr uint32_t kOsNtBelow5 = 0x10;
constexpr uint32_t kOsNt50 = 0x20;
constexpr uint32_t kOsNt51 = 0x40;
constexpr uint32_t kOsNt60 = 0x80;
constexpr uint32_t kOsNt61 = 0x100;
constexpr uint32_t kOsNt62 = 0x200;
constexpr uint32_t kOsNt7Plus = 0x10000000;
constexpr uint32_t kOsWorkstation = 0x20000;
constexpr uint32_t kOsServer = 0x40000;
constexpr uint32_t kOsDomainController = 0x80000;
uint32_t GetOsFlags();

// -1 for an invalid socket; on systems whose flags are 16 or more, the
// seconds the socket has been connected (-1 when not connected); else 1.
int SocketAliveSeconds(const plat::Socket* socket);
bool IsSocketAlive(const plat::Socket* socket);
