#pragma once
// The save store in a browser page. The page's file system lives in memory; the folder the
// store is kept in is mirrored to the browser's persistent storage (IndexedDB): read back
// before the game starts (browser_storage.js) and written after every commit that reached
// the file, so a reload or a closed tab finds the last frame's saved state.
namespace nl::browser_storage {

// The save file, in the mirrored folder.
constexpr const char* kStorePath = "/save/ninelives/save.db";

// Starts writing the mirrored folder to the browser's storage. Writes never overlap: one asked
// for while another runs follows it, with whatever the files hold by then. Each write is one
// IndexedDB transaction, so the stored copy is always a whole earlier or later file.
void persist();

}  // namespace nl::browser_storage
