#pragma once
// The texts the main window shows for the server's answers to vodozad-room
// requests, and the ERP notices hidden in chat messages. Any thread.
#include <cstdint>
#include <string>

// The notice for a room answer's "errcode"; null for the codes that mean a
// list change succeeded and for codes the server does not send.
const wchar_t* VodozadResultText(std::uint16_t code);

// The notice for a rejected join application: "reject", "wait", "busy";
// any other answer gets the general refusal text.
std::wstring RejectJoinText(const std::string& errcode);

// A message text that begins with the ERP mark "%`" is a notice of the
// organisation's ERP system; payload is what follows the mark.
bool ParseErpNotice(const std::string& text, std::string& payload);
