#pragma once

#include "sync/pg_connection.h"

namespace tillbok {

// The version of the head office's tables this program writes.
inline constexpr int kSchemaVersion = 1;

// Makes the tables and views in the database's schema `tillbok` when they
// are missing, brings older ones up to kSchemaVersion, and refuses
// (DatabaseError) tables of a newer version, which this program would
// write wrongly. Several tills may do it at once: they take turns.
void EnsureSchema(PgConnection& database);

}  // namespace tillbok
