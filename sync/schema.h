#pragma once

#include "sync/pg_connection.h"

namespace tillbok {

// The version of the head office's tables this program writes.
inline constexpr int kSchemaVersion = 2;

// Makes the tables and views in the database's schema `tillbok` when they
// are missing and brings older ones up to `up_to` (1 to kSchemaVersion;
// tests make older tables with it), a version step at a time, each writing
// its version; refuses (DatabaseError) tables of a newer version than
// kSchemaVersion, which this program would write wrongly. Several tills may
// do it at once: they take turns.
void EnsureSchema(PgConnection& database, int up_to = kSchemaVersion);

}  // namespace tillbok
