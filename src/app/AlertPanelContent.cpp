/*
 * Converts an alert request into panel content, checking its shape before handing it to the
 * parser.
 */
#include "AlertPanelContent.h"

#include "AlertRequest.h"

std::optional<AlertPanelContent> AlertPanelContent::fromRequest(const ArrayRef& request)
{
    if (!request || request->count() < 4)
        return std::nullopt;
    // The count test above guarantees that back() has an element to return.
    ArrayRef arguments = request->items().back().array();
    if (!arguments || arguments->count() > 4)
        return std::nullopt;
    AlertRequest parsed = AlertRequest::parse(request);
    AlertPanelContent content;
    content.title = parsed.title;
    content.text = arguments->count() < 2 ? parsed.message : parsed.formattedMessage();
    content.buttons = parsed.buttons;
    return content;
}
