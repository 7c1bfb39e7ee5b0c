// One replay file in memory, uncompressed: the header, then the body (table
// record, player records, timed records).  It writes a recording from the
// application's records and reads a file back, checked whole before anything
// changes.  The replay panel's two formats own one each and delegate to it;
// nothing here needs the engine, so files are written, read and fuzzed alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/replay_records.h"

class CGameAppBase;

enum class ReplayFormat : int {
  kTable = 1,  // ordinary tables: ReplayHeader1, ReplayTableRecord1, ReplayPlayerRecord1
  kMatch = 2,  // match tables: ReplayHeader2, ReplayTableRecord2, ReplayPlayerRecord2
};

// A timed record (or a stored block) read from the stream.
struct ReplayRecordView {
  int32_t elapsed = 0;
  int32_t type = 0;
  const uint8_t* payload = nullptr;
  uint32_t length = 0;
  size_t next = 0;  // stream offset of the record after it
};

class CReplayStream {
 public:
  CReplayStream(CGameAppBase& app, ReplayFormat format);

  ReplayFormat GetFormat() const { return format_; }
  uint32_t GetHeaderLength() const;
  uint32_t GetTableRecordLength() const;
  uint32_t GetPlayerRecordLength() const;

  // ---- writing ------------------------------------------------------------
  // Starts a recording: time zero now, a fresh header in an emptied stream.
  void BeginRecord();
  // The table record, then one player record per chair of the game (empty
  // seats as zero records).
  void WriteTableRecord();
  void WritePlayerRecord(int chair);
  // A timed record of a server notification; counted in the header.
  void AppendRecord(int32_t type, const void* payload, uint32_t length);
  // A stored record that carries its own record head; the header keeps its
  // offset.
  void AppendBlock(const void* record, uint32_t length);
  // Ends the recording.  With `write` set the header and the packed body
  // replace the file at `path` whole; true when it was written.  The stream
  // is emptied either way.
  bool Save(std::string_view path, bool write);
  bool IsRecording() const { return recording_; }

  // ---- reading ------------------------------------------------------------
  // Checks a whole file and only then takes it: the stream, and the
  // application's own user id and chair (the recording user's).  A file of
  // another game shows the game-type message; a refused file changes nothing
  // and writes a log line with the reason.  A file of another client
  // version plays after a warning.
  bool Load(const uint8_t* bytes, size_t length);

  bool IsEmpty() const { return stream_.empty(); }
  void Clear() { stream_.clear(); }
  const std::vector<uint8_t>& GetStream() const { return stream_; }
  // Null when the stream is empty (or, for a player record, past the count).
  const uint8_t* GetHeader() const;
  const uint8_t* GetTableRecord() const;
  const uint8_t* GetPlayerRecord(int index) const;
  // The stored block, null when the header has none.
  const uint8_t* GetBlock() const;
  size_t GetFirstRecordOffset() const;
  // The record whose head starts at `offset`, when it lies whole inside the
  // stream.
  std::optional<ReplayRecordView> ReadRecord(size_t offset) const;

  // Header fields of either format (0 when empty; block offset -1).
  int32_t GetRecordCount() const;
  int32_t GetLastTime() const;
  int32_t GetBlockOffset() const;
  int32_t GetPlayerCount() const;  // the table record's count

  // Format 2's records back into the application's forms (playback).
  static void ReadTableRecord2(const ReplayTableRecord2& record, SnapshotHead& head);
  static void ReadPlayerRecord2(const ReplayPlayerRecord2& record, ChairRecord& chair);

 // Where each format keeps its fields (replay_stream.cpp).
  struct Layout;

 private:
  const Layout& layout() const;
  int32_t HeaderWord(uint32_t at) const;
  void SetHeaderWord(uint32_t at, int32_t value);
  void Append(const void* bytes, size_t n);
  // The reason a file cannot be played, or null when it can.
  const char* Check(const std::vector<uint8_t>& stream) const;

  CGameAppBase& app_;
  ReplayFormat format_;
  std::vector<uint8_t> stream_;
  uint32_t start_tick_ = 0;
  bool recording_ = false;
};
