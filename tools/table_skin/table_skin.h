// The project's own default skin, drawn by this tool from its table
// (skin_manifest.h): the packs the table window loads, the skin ini with the
// wait dialog's colours and background, and character 0's pictures for a
// hall tree.  Every run writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/table_skin/skin_manifest.h"
#include "tools/table_skin/skin_painter.h"

// The packs' names under the program folder (GBK, '\' as stored).
inline constexpr const char* kFramePackPath = "skins\\frame.wzr";
inline constexpr const char* kCommonPackPath = "skins\\common.wzr";
inline constexpr const char* kSkinIniPath = "skins\\skin.ini";
// The wait dialog's background, beside the skin ini.
inline constexpr const char* kCommDlgBitmap = "commdlg.bmp";
// Character 0's pictures under a hall folder.
inline constexpr const char* kCharacterFolder = "Share\\Image\\Character\\0\\";

// One picture in the engine's image format; empty when it cannot be encoded.
std::vector<uint8_t> EncodeSkinPicture(const SkinBitmap& bitmap);
// The built pack of every row and sound of `pack`.
std::vector<uint8_t> BuildSkinPack(SkinPainter& painter, SkinPack pack);
// The skin ini's text (CRLF lines).
std::string SkinIniText();
// The wait dialog's background as a 24-bit BMP file.
std::vector<uint8_t> CommDlgBitmap();
// Character 0 in the sizes of the three picture files (1: 32 x 32,
// 2: 48 x 48, other: 135 x 270), as PNG files.
std::vector<uint8_t> CharacterPicture(int kind);

// Writes the packs, the ini and its bitmap under `program_folder` (GBK, with
// a trailing separator); false when a file cannot be written.
bool WriteDefaultSkin(const std::string& program_folder);
// Writes character 0's three pictures under `hall_folder` (with a trailing
// separator).
bool WriteCharacterPictures(const std::string& hall_folder);
