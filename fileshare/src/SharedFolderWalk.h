#pragma once
// Sharing and unsharing folders of the local disks, alone or with their
// subfolders, each subfolder as a shared folder of its own; and the tests
// the folder tree shows (shared, something shared below, has subfolders).
// Local paths compare exactly: two folders whose names differ in case are
// two folders here.
//
// No state of its own; the user-interface thread (the walk may take a while
// on a deep folder, as the wait cursor says).
#include <list>
#include <string>

class CShareFileMgr;

// Shares the folder unless it is shared; with subfolders also every real
// subfolder below it, to any depth: no symbolic link is followed and the
// system's pseudo file systems (/proc, /sys, /dev) are never entered.
void ShareFolder(CShareFileMgr& shares, const std::wstring& path, bool withSubfolders);
// Unshares the folder; with subfolders also every shared folder below it
// (below: its path begins with the folder's path and a separator).
void UnshareFolder(CShareFileMgr& shares, const std::wstring& path, bool withSubfolders);

bool IsShared(const std::list<std::wstring>& folders, const std::wstring& path);
bool HasSharedBelow(const std::list<std::wstring>& folders, const std::wstring& path);
bool HasSubfolders(const std::wstring& path);
