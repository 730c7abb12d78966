#pragma once
// CSearchWizard: finds users on the server ten at a time, by (part of) a
// name or who is online, and adds a found user as a friend (purpose 1) or
// the checked users to a vodozad room (purpose 0). Two pages: the mode page
// (228, with the name entry 332) and the result page (230). The main window
// runs one at a time, modally, and hands it every "SEARCH_FRIEND" answer and
// the user totals. CSearchResultPager decides; the pages show.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/wizard.h>

#include "im/ContactDialogSupport.h"
#include "im/SearchResultPager.h"

class CFriendTree;
class wxListCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// What the wizard needs of the main program.
struct CSearchWizardServices {
    std::uint32_t ownUserId = 0;
    std::wstring appFolder;  // ends with '/'
    const CFriendTree* tree = nullptr;
    std::function<void(CCmdPacket&)> search;  // CIMCImpl::SearchFriend
    std::function<void(tagUserInfo&)> showUserInfo;
    std::function<void(const tagUserInfo&)> openSession;
    // The add-friend step after the group dialog.
    std::function<void(std::uint32_t uid, std::uint32_t groupid, const std::wstring& message)> addFriend;
    // The group dialog of a friend request: the group and text, none on
    // Cancel. Unset: CDlgGroupSelect.
    std::function<std::optional<std::pair<std::uint32_t, std::wstring>>(wxWindow*)> chooseGroup;
    // Purpose 0: the vodozad room and member kind (2 or 3) for the chosen
    // users, none on Cancel; then one call per user.
    std::function<std::optional<std::pair<std::uint32_t, int>>(const std::vector<std::uint32_t>&)> chooseRoom;
    std::function<void(std::uint32_t roomId, std::uint32_t uid)> addVodozadMember;  // kind 2
    std::function<void(std::uint32_t uid)> inviteMember;                            // kind 3
    InformUser inform;                                                              // none: a message box
};

class CSearchPage;
class CResultPage;

class CSearchWizard : public wxWizard {
public:
    enum : int { IDD_SEARCH = 228, IDD_RESULT = 230, IDD_EXACT = 332 };

    CSearchWizard(wxWindow* parent, CSearchWizardServices services, const std::wstring& keyword,
                  SEARCH_PURPOSE purpose);
    ~CSearchWizard() override;

    // Modal; with a keyword the result page comes at once.
    bool Run();
    // The first page to show (the result page with a keyword).
    wxWizardPage* FirstPage() const;

    // The main window's answers.
    void AddSearchResult(const tagUserInfo& user);
    void ShowTotalCount(std::uint32_t total, std::uint32_t online);

    CSearchPage* SearchPage() const { return m_searchPage; }
    CResultPage* ResultPage() const { return m_resultPage; }
    CSearchWizardServices& Services() { return m_services; }
    SEARCH_PURPOSE Purpose() const { return m_purpose; }
    CSearchResultPager& Pager() { return m_pager; }

private:
    CSearchWizardServices m_services;
    SEARCH_PURPOSE m_purpose;
    CSearchResultPager m_pager;
    CSearchPage* m_searchPage = nullptr;
    CResultPage* m_resultPage = nullptr;
};

class CSearchPage : public wxWizardPageSimple {
public:
    enum : int { IDC_ONLINE = 1026, IDC_BY_NAME = 1027, IDC_PLACE = 1100, IDC_COUNT = 1105, IDC_NAME = 229 };
    CSearchPage(CSearchWizard* wizard);
    void SelectByName(bool byName);
    // The keyword without blanks at both ends.
    std::wstring GetKeyword() const;
    // Next: false (and a message) for an empty name.
    bool OnNext();
    wxTextCtrl* NameEdit() const { return m_name; }
    wxStaticText* CountLine() const { return m_count; }
    wxWindow* NameEntry() const { return m_exact; }

private:
    CSearchWizard* m_wizard;
    wxRadioButton* m_online = nullptr;
    wxRadioButton* m_byName = nullptr;
    wxWindow* m_exact = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxStaticText* m_count = nullptr;
};

class CResultPage : public wxWizardPageSimple {
public:
    enum : int { IDC_LIST = 231, IDC_ADD = 232, IDC_PREVIOUS = 233, IDC_NEXT = 234, IDC_DETAILS = 1000 };
    explicit CResultPage(CSearchWizard* wizard);

    // The page is shown: a new first page is asked for.
    void Activate();
    void AddSearchResult(const tagUserInfo& user);
    void OnNextPage();
    void OnPreviousPage();
    void OnAdd();
    void OnDetails();
    // Leaving the page: the rows go.
    void Clear();
    wxListCtrl* List() const { return m_list; }
    wxWindow* PreviousButton() const { return m_previous; }
    wxWindow* NextButton() const { return m_next; }

private:
    void Send(std::optional<CCmdPacket> search);
    void UpdateButtons();
    // The first selected row, -1 when none.
    long Selected() const;

    CSearchWizard* m_wizard;
    wxListCtrl* m_list = nullptr;
    wxWindow* m_previous = nullptr;
    wxWindow* m_next = nullptr;
};
