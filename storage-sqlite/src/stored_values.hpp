#pragma once
// Whether a database file holds only values that the program can read back:
// what a restore asks of its stage before the stage may replace the live
// content. A file can pass SQLite's own checks and the schema comparison and
// still hold a payload no reader accepts, a text that is not UTF-8 or an image
// no save would have taken; once live, every read that meets such a value
// answers storage, and only the before-restore backup brings the data back.

#include "spinrok/storage/connection.hpp"

namespace spinrok {

// True when every text column holds UTF-8 text (or NULL), every JSON payload
// reads as its record with the reader the program reads it with, and every
// stored cover and photo passes the image check that saving one passes. The
// file must have the current schema. Each row is read once.
bool every_stored_value_reads(Connection& db);

}  // namespace spinrok
