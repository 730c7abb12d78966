/*
 * Fills a record from a server packet's attributes. Members are initialised in the order of their
 * declaration, and name stands before extension, which is taken from it.
 */
#include "SearchFile.h"

#include "ContentHash.h"
#include "FileTypes.h"
#include "base/TextConv.h"

CSearchFile::CSearchFile(const CCmdPacket& packet)
    : hash(packet.GetAttrib("filehash")),
      userId(packet.GetAttribUL("userid")),
      name(PA2W(packet.GetAttrib("filename"))),
      size(packet.GetAttribUL("filesize")),
      sources(packet.GetAttribUL("source")),
      typeClass(PA2W(packet.GetAttrib("filetype"))),
      extension(ExtensionOfPath(name)),
      folder(PA2W(packet.GetAttrib("filedir")))
{
}

bool CSearchFile::IsUsable() const
{
    return IsContentHashText(hash) && size > 0;
}
