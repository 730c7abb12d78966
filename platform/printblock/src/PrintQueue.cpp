/*
 * Talks to a CUPS scheduler about one queue: whether it exists, its default resolution, and new
 * jobs for it. Before a request goes out, UseServer points the calling thread at the right server,
 * because the requests use the default connection. Attribute reads share GetAttributes, and
 * SetQuality confirms its change by reading it back through GetQuality. Failures come back as
 * false or 0; Submit adds a text.
 */
#include "printblock/PrintQueue.h"

#include <cups/cups.h>

#include <cctype>
#include <cstring>

namespace kvprint {
namespace {

std::string PrinterUri(const std::string& name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.c_str());
    return uri;
}

// The queue's attributes (only those asked for); null when the queue is
// unknown or the scheduler does not answer.
ipp_t* GetAttributes(const std::string& name, const char* attribute)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, attribute);
    // cupsDoRequest frees the request, on failure too, so only the response is left to delete.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        return nullptr;
    }
    return response;
}

}  // namespace

// Reads the leading digits, then accepts the end of the text, "dpi" or a second value.
// "600x300dpi" gives 600: the rest "x300dpi" recurses on "300dpi", which only has to come out
// above 0. "100xdpi" gives 0, because "dpi" has no leading digit.
int ParseResolution(const std::string& text)
{
    std::size_t i = 0;
    int value = 0;
    // The bound keeps value below 1000000, so the int cannot overflow. In "1000000" the last 0 is
    // left over and the text is refused.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000)
        value = value * 10 + (text[i++] - '0');
    if (i == 0)
        return 0;
    const std::string rest = text.substr(i);
    if (rest.empty() || rest == "dpi")
        return value;
    // "<x>x<y>dpi": the horizontal value, as one quality.
    if (rest[0] == 'x' && rest.size() > 1 && ParseResolution(rest.substr(1)) > 0)
        return value;
    return 0;
}

void CCupsPrintQueue::UseServer() const
{
    // Setting the same server again would drop the thread's connection.
    if (!m_server.empty() && std::strcmp(cupsServer(), m_server.c_str()) != 0)
        cupsSetServer(m_server.c_str());
}

bool CCupsPrintQueue::Exists()
{
    UseServer();
    ipp_t* response = GetAttributes(m_name, "printer-name");
    const bool found = response && ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
    ippDelete(response);
    return found;
}

int CCupsPrintQueue::GetQuality()
{
    UseServer();
    ipp_t* response = GetAttributes(m_name, "Resolution-default");
    int quality = 0;
    if (response) {
        // IPP_TAG_ZERO matches an attribute of whatever type, since the default may come as a
        // resolution or as text.
        if (ipp_attribute_t* a = ippFindAttribute(response, "Resolution-default", IPP_TAG_ZERO)) {
            if (ippGetValueTag(a) == IPP_TAG_RESOLUTION) {
                int y = 0;
                ipp_res_t units{};
                quality = ippGetResolution(a, 0, &y, &units);
                // A value per centimetre is not converted; it counts as unknown.
                if (units != IPP_RES_PER_INCH)
                    quality = 0;
            } else if (const char* s = ippGetString(a, 0, nullptr)) {
                quality = ParseResolution(s);
            }
        }
        ippDelete(response);
    }
    return quality;
}

bool CCupsPrintQueue::SetQuality(int quality)
{
    // GetQuality uses 0 for unknown, so a 0 let through here could seem confirmed by the
    // comparison at the end.
    if (quality <= 0)
        return false;
    UseServer();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(m_name).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const std::string value = std::to_string(quality) + "dpi";
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "Resolution-default", nullptr, value.c_str());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        return false;
    // A value the scheduler kept as something else did not take.
    return GetQuality() == quality;
}

int CCupsPrintQueue::Submit(const std::string& path, const std::string& title, std::string& error)
{
    UseServer();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, m_name.c_str(), path.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0)
        error = cupsLastErrorString() ? cupsLastErrorString() : "the scheduler refused the job";
    return job > 0 ? job : 0;
}

}  // namespace kvprint
