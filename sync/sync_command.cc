/*
 * Turns the arguments of one run into a single sync or a lasting watch, and a failure into an exit
 * status. RunSync reads the arguments, stops if a restore is in the way, and settles the folder's
 * identity, from its file or from --till, before any sale is sent. ClaimTill and SyncOnce are
 * handed that identity, while WatchSales gets only the folder and reads it afresh. The helpers
 * report by throwing: UsageError ends in status 2, other standard exceptions in status 1.
 */
#include "sync/sync_command.h"

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "program/sync_usage.h"
#include "store/file_access.h"
#include "store/shop_files.h"
#include "store/till_identity.h"
#include "sync/folder_identity.h"
#include "sync/pg_connection.h"
#include "sync/restore_check.h"
#include "sync/schema.h"
#include "sync/sync_pass.h"
#include "sync/sync_watch.h"
#include "sync/till_sync.h"

namespace tillbok {

namespace {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SyncArguments {
  std::string database;
  std::optional<std::string> till;
  bool watch = false;
};

SyncArguments ReadArguments(std::span<const std::string_view> arguments) {
  SyncArguments read;
  // Kept apart from read.database because an empty DATABASE still counts as given, so a second one
  // after it is refused.
  bool database_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--watch") {
      read.watch = true;
    } else if (argument == "--till" || argument.starts_with("--till=")) {
      // Of two names, neither can be the one meant.
      if (read.till) throw UsageError("--till given twice");
      // "--till" alone is 6 characters, so a longer argument is the "--till=" form with its name
      // from index 7: "--till=Kassa" gives "Kassa".
      if (argument.size() > 6) {
        read.till = std::string(argument.substr(7));
      } else if (i + 1 < arguments.size()) {
        // Moves i onto the name, so that the loop does not take it for DATABASE next.
        read.till = std::string(arguments[++i]);
      } else {
        throw UsageError("--till needs the till's name");
      }
      if (!IsTillName(*read.till)) {
        throw UsageError(
            "a till's name is 1 to 32 letters (A to Z, and the accented, Greek and other "
            "letters of the PC's code page 437, such as å, ä, ö, é, ñ or ß), digits, "
            "blanks, '-', '_' or '.', not beginning or ending with a blank or '-'");
      }
    } else if (argument.starts_with("-") && !argument.empty()) {
      throw UsageError("no option \"" + std::string(argument) + "\"");
    } else if (database_given) {
      throw UsageError("takes one DATABASE");
    } else {
      read.database = argument;
      database_given = true;
    }
  }
  if (const std::string problem = ConnectionStringProblem(read.database); !problem.empty()) {
    throw UsageError(problem);
  }
  return read;
}

// The folder's identity, made and written now when it has none.
struct FolderIdentity {
  TillIdentity till;
  bool made_now = false;
  // Another name asked for a folder that has one.
  std::optional<std::string> rename_to;
};

FolderIdentity IdentityOf(const std::filesystem::path& shop, int folder,
                          const std::optional<std::string>& name) {
  FolderIdentity identity;
  if (const std::optional<TillIdentity> till = ReadFolderIdentity(folder)) {
    identity.till = *till;
  } else if (!name) {
    throw UsageError("the first sync of a folder names its till: --till NAME");
  } else {
    const MadeIdentity made = MakeFolderIdentity(shop, folder, *name);
    identity.till = made.till;
    identity.made_now = made.made_now;
  }
  // Compared after either branch, so an identity that comes back from MakeFolderIdentity under
  // another name also becomes a rename.
  if (name && *name != identity.till.name) identity.rename_to = name;
  return identity;
}

// A till may take another name until the database has it under its first
// (a first sync that never reached the server, or whose name was refused):
// after that the name is what the head office knows it by.
void Rename(const std::filesystem::path& shop, const std::string& connection,
            FolderIdentity& identity) {
  PgConnection database(connection);
  // TillIsKnown queries tillbok.tills, which a database never synced to does not have yet.
  EnsureSchema(database);
  if (TillIsKnown(database, identity.till.id)) {
    throw UsageError("this folder is the till \"" + identity.till.name + "\" and keeps that name");
  }
  // Needs rename_to to be set, which RunSync checks. The name changes in memory too, since
  // ClaimTill is later given this same identity.
  identity.till.name = *identity.rename_to;
  RewriteFolderIdentity(shop, identity.till);
}

}  // namespace

int RunSync(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err,
            const std::filesystem::path& shop) {
  try {
    const SyncArguments read = ReadArguments(arguments);
    if (const auto in_the_way = RestoreInTheWay(shop)) throw ToolError(*in_the_way);
    const FileHandle folder = OpenFolder(shop, true);
    RequireSalesFile(folder.get());
    FolderIdentity identity = IdentityOf(shop, folder.get(), read.till);
    if (identity.rename_to) Rename(shop, read.database, identity);
    // Begins only once the identity is settled, because the handler needs it to undo a first
    // naming.
    try {
      if (read.watch) return WatchSales(read.database, shop, folder.get(), out, err);
      PgConnection database(read.database);
      TellUnverified(err, database);
      // The tables must exist before ClaimTill adds the till's row, and SendSales in turn refuses
      // a till without one.
      EnsureSchema(database);
      ClaimTill(database, identity.till);
      TellCounts(out, identity.till, SyncOnce(database, identity.till, shop, folder.get(), err));
    } catch (const TillClaimRefused&) {
      // A name refused at once is not this folder's: the owner may choose
      // another.
      if (identity.made_now) ForgetMadeIdentity(folder.get(), identity.till);
      throw;
    }
    return 0;
  } catch (const UsageError& wrong) {
    // This handler must stand before the one for std::exception, which would otherwise catch
    // UsageError too and return 1.
    err << "tillbok sync: " << wrong.what() << " (usage: tillbok " << kSyncUsage << ")\n";
    return 2;
  } catch (const std::exception& failure) {
    err << "tillbok sync: " << failure.what() << '\n';
    return 1;
  }
}

}  // namespace tillbok
