#pragma once
// How long the texts are that this server stores for clients and passes on
// to others, in bytes of the wire's code page (two per Chinese character), as
// the columns of a real server's database would hold them. A longer text is
// refused, never cut: a cut could split a character.
#include <cstddef>

namespace fields {

// Account and registration.
constexpr std::size_t kUserName = 64;
constexpr std::size_t kPassword = 128;
constexpr std::size_t kNickname = 64;
constexpr std::size_t kEmail = 128;
constexpr std::size_t kBirthday = 32;
constexpr std::size_t kJob = 128;
constexpr std::size_t kEducation = 64;
constexpr std::size_t kTitle = 64;
constexpr std::size_t kTelephone = 32;
constexpr std::size_t kMobile = 32;
constexpr std::size_t kProvince = 64;
constexpr std::size_t kRegion = 64;
constexpr std::size_t kStreetAddress = 256;
constexpr std::size_t kPostalCode = 16;
constexpr std::size_t kGender = 16;
// The personal note.
constexpr std::size_t kTheme = 256;

// Friend groups, memos on contacts (the whole remark, all its fields),
// and the text that comes with a friend or join request or its answer.
constexpr std::size_t kFriendGroupName = 64;
constexpr std::size_t kMemo = 2048;
constexpr std::size_t kRequestMessage = 512;

// Work groups.
constexpr std::size_t kGroupName = 64;
constexpr std::size_t kGroupBulletin = 1024;
constexpr std::size_t kGroupTheme = 256;

// Rooms: the room dialog takes 100 characters of name and subject and 50 of
// password.
constexpr std::size_t kRoomName = 200;
constexpr std::size_t kRoomTitle = 200;
constexpr std::size_t kRoomPassword = 100;

// Offline files: the name a file is shown under (a file-name part) and the
// note that comes with it.
constexpr std::size_t kOfflineFileName = 255;
constexpr std::size_t kOfflineFileNote = 1024;

// The shared-file directory: a file's name, its type class, a folder path
// (a shared folder's name, a file's folder).
constexpr std::size_t kSharedFileName = 255;
constexpr std::size_t kSharedFileType = 16;
constexpr std::size_t kSharedFolder = 1024;

}  // namespace fields
