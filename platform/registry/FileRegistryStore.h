#pragma once

// Hives kept in files, one per hive in one folder: HKEY_CURRENT_USER.hive and
// HKEY_LOCAL_MACHINE.hive.
//
// Every change is written at once, whole, to <hive>.tmp and renamed over the hive file, so a
// crash leaves either the old or the new hive and never half of one; a later flush has nothing
// left to do. Writing at once rather than on flush is deliberate: the programs' profile writes
// never flush, the processes sharing a hive (Ondine, KIV_CPL, an ASIO host) see each other's
// changes, and a program that is killed loses nothing it had stored.
//
// Changes from several processes are serialised by an flock on <hive>.lock, and each change is
// applied to the file as it stands under that lock, so one process never undoes another's.
// Reads take the file again when it has been replaced since it was last read.
//
// A hive file that does not parse is renamed to <hive>.corrupt-<n>, reported once on standard
// error, and the hive starts empty. The machine hive may change only while the folder is
// writable for this process.
//
// A change the store cannot write (a folder where the hive file belongs, a state folder that
// cannot be written, a lock file that cannot be opened) fails with its error as before, and the
// first such failure of a hive, or of reading it, is also said once on standard error, naming the
// file and the reason: the programs store their settings without looking at the result, so this
// line is all a user learns of settings that are not saved. It is said again only after a write
// succeeded.
//
// The store opens only regular files. A FIFO, a socket, a device or a folder where it keeps one
// is never read, written or moved aside: in the hive's place it makes the hive unreadable, as
// above, and in the lock's or the temporary file's place it fails the write.

#include "platform/registry/RegistryStore.h"

#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace win
{

class FileRegistryStore final : public RegistryStore
{
  public:
    // Creates the folder (mode 0700) when it is missing.
    explicit FileRegistryStore(std::string folder);

    DWORD Read(RegistryHive hive, const Reader& reader) override;
    DWORD Modify(RegistryHive hive, const Change& change) override;
    bool IsWritable(RegistryHive hive) override;
    DWORD Flush(RegistryHive hive) override;

    const std::string& Folder() const { return m_folder; }
    std::string HivePath(RegistryHive hive) const;

  private:
    // Which file a cached hive came from; a rename over the file gives a new one.
    struct FileIdentity
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0;

        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };

    struct CachedHive
    {
        bool loaded = false;
        FileIdentity identity;
        RegistryKey root;
        // A broken file that could not be moved aside; reported already, read as empty.
        bool corruptKept = false;
        FileIdentity corruptIdentity;
        // A failure to read or write the hive was reported; the next write that succeeds clears it.
        bool failureReported = false;
    };

    enum class AsideResult
    {
        Moved,   // renamed to <hive>.corrupt-<n> and reported
        Kept,    // could not be renamed; reported
        Changed, // the file was replaced meanwhile; read it again
    };

    // Brings the cached hive up to the file; always reads the file when force is set. locked
    // tells that the caller holds the hive's lock file.
    DWORD Refresh(RegistryHive hive, bool force, bool locked, std::string* why = nullptr);
    AsideResult SetAside(RegistryHive hive, const FileIdentity& identity, const std::string& reason,
                         bool locked);
    DWORD WriteHive(RegistryHive hive, const std::string& text, FileIdentity& written, std::string& why);
    // The body of Modify; why says what failed when the store, not the change, failed.
    DWORD ModifyLocked(RegistryHive hive, const Change& change, std::string& why);
    // Says once on standard error that the hive's settings are not saved, and why.
    void ReportFailure(RegistryHive hive, const std::string& why);

    static FileIdentity IdentityFrom(const struct stat& st);
    static bool IdentityOf(const std::string& path, FileIdentity& identity, int& error);

    std::mutex m_mutex;
    std::string m_folder;
    CachedHive m_hives[2];
};

} // namespace win
