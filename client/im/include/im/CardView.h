#pragma once
// ICardView: the contact card (dialog 257) as the session manager keeps it:
// one at a time, made through the factory the main window gives, shown for
// a user at a screen position; it closes itself.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "interfaces/UserInfo.h"

class ICardView {
public:
    // The user the card shows.
    virtual std::uint32_t GetUserId() const = 0;
    // A new picture file of its user (a missing file: the default).
    virtual void SetPicture(const std::wstring& path) = 0;
    // Destroys the window; the closed callback is not called then.
    virtual void CloseView() = 0;

protected:
    ~ICardView() = default;
};

// Makes and shows the card for the user beside the item at (x, y); closed
// runs when the card closes itself. Null: none made.
using CardViewFactory = std::function<ICardView*(const tagUserInfo& user, int x, int y, std::function<void()> closed)>;
