/*
 * Turns result codes and refusal reasons into the Chinese texts for the user, and takes the
 * leading mark off a notice. The functions share no state and can be called in any order.
 */
#include "shell/host/VodozadResults.h"

#include <iterator>

namespace {

struct ResultRow {
    std::uint16_t code;
    const wchar_t* text;
};

// Not only failures: 8 and 31 report success. The numbers have gaps, such as 12 to 21, 26, 33 and
// 38.
const ResultRow kResults[] = {
    {1, L"由于未知原因，无法进入该会议室"},
    {2, L"该会议室不存在或未通过审核"},
    {3, L"该会议室创建者还没进入会议室，您不能进入"},
    {4, L"您不是该会议室成员，不能进入该会议室"},
    {5, L"您已经在该会议室中"},
    {6, L"该会议室被锁定"},
    {7, L"不能同时进入多个会议室"},
    {8, L"会议室信息更新成功"},
    {9, L"由于未知原因，更新会议室信息失败"},
    {10, L"由于会议室不存在，更新会议室信息失败"},
    {11, L"您不是该会议室创建者，更新会议室信息失败"},
    {22, L"由于未知原因，删除会议室失败"},
    {23, L"由于会议室不存在，删除会议室失败"},
    {24, L"您不是该会议室创建者，不能删除该会议室"},
    {25, L"该会议室正在使用中，请先关闭该会议室"},
    {27, L"由于未知原因，删除成员失败"},
    {28, L"您不是该会议室创建者，不能删除会议室成员"},
    {29, L"不能删除自己"},
    {30, L"不能删除会议室创建者"},
    {31, L"创建会议室成功，请您等待管理员审核..."},
    {32, L"由于未知原因，创建会议室失败"},
    {34, L"由于未知原因，添加会议室成员失败"},
    {35, L"会议室不存在，添加会议室成员失败"},
    {36, L"添加的用户已经是会议室成员"},
    {37, L"您不是该会议室创建者，不能添加会议室成员"},
    {39, L"由于未知原因，申请加入会议室失败"},
    {40, L"会议室不存在，申请加入会议室失败"},
    {41, L"该会议室不是开放会议室"},
    {42, L"该会议室处于关闭状态"},
    {43, L"您是该会议室成员，不用申请加入"},
    {44, L"您已经在该会议室中"},
};

}  // namespace

// A code without a row gives nullptr, which must be tested before a string is built from it. The
// text is a literal, so nobody frees it.
const wchar_t* VodozadResultText(std::uint16_t code)
{
    for (const auto& row : kResults) {
        if (row.code == code)
            return row.text;
    }
    return nullptr;
}

std::wstring RejectJoinText(const std::string& errcode)
{
    if (errcode == "reject")
        return L"您的加入会议室申请被拒绝";
    if (errcode == "wait")
        return L"你已提出申请，等待对方回应";
    if (errcode == "busy")
        return L"对方忙，请稍后再试";
    // An empty pop-up told the user nothing; an answer the client does not
    // know is still a refusal.
    return L"您的加入会议室申请未被接受";
}

// "%`abc" gives "abc", and the two characters alone give an empty payload with true. On false the
// payload is left as it was.
bool ParseErpNotice(const std::string& text, std::string& payload)
{
    if (text.size() < 2 || text[0] != '%' || text[1] != '`')
        return false;
    payload = text.substr(2);
    return true;
}
