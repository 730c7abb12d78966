#include "interfaces/IFileShare.h"

// The sharing window is not built yet: the factory makes nothing, and the
// host skips every call meant for the library.
IFileShare* CreateFileShare(IFileShareNotify& /*notify*/)
{
    return nullptr;
}
