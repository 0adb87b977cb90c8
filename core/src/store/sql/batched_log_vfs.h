#pragma once

namespace vellumora::core::store {

// The name of a file system layer over SQLite's default one (registered on the first call) that
// gathers the writes into a write-ahead log in large batches. SQLite writes each frame of the log
// as two small writes, its header and its page: a transaction that adds hundreds of megabytes made
// a hundred thousand system calls at its commit, most of its time. Everything else goes straight
// to the default layer.
//
// A log's gathered writes reach the file before anything reads it, syncs it, asks its size or
// truncates it, and with the last frame of each commit, before the log's index names the commit's
// frames to other connections: a failure to write them fails the commit. Meant for a connection
// that one thread uses for large write transactions (SQLITE_OPEN_NOMUTEX); other connections may
// read the same library meanwhile as always.
const char* batchedLogVfs();

} // namespace vellumora::core::store
