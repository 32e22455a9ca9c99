/*
 * Packs an alert into one flat array and unpacks it again. The button count is not stored: parse
 * works it out from the array's length, which is why the argument array is appended even when
 * there are no arguments and must stay last.
 */
#include "AlertRequest.h"

#include "Format.h"

#include <algorithm>

ArrayRef AlertRequest::make(const std::string& title, const std::string& message,
    const std::vector<std::string>& buttons, const std::vector<Value>& arguments)
{
    auto request = Array::make({title, message});
    // More than three buttons are dropped; with none the array has three items, which parse
    // answers with an empty alert.
    for (size_t i = 0; i < std::min<size_t>(buttons.size(), 3); ++i)
        request->addObject(buttons[i]);
    auto args = Array::make({Value::boolean(true)});
    for (size_t i = 0; i < std::min<size_t>(arguments.size(), 3); ++i)
        args->addObject(arguments[i]);
    request->addObject(args);
    return request;
}

AlertRequest AlertRequest::parse(const ArrayRef& request)
{
    AlertRequest alert;
    if (!request || request->count() < 4)
        return alert;
    const auto& items = request->items();
    alert.title = items[0].string();
    alert.message = items[1].string();
    // Buttons run from index 2 up to the argument array: with five items the end is 4, so items 2
    // and 3 are buttons.
    size_t buttonEnd = std::min<size_t>(request->count() - 1, 5);
    for (size_t i = 2; i < buttonEnd; ++i)
        alert.buttons.push_back(items[i].string());
    // Element 0 is the placeholder, so the arguments start at 1.
    if (auto args = items.back().array())
        for (size_t i = 1; i < args->count() && i <= 3; ++i)
            alert.arguments.push_back(args->items()[i]);
    return alert;
}

std::string AlertRequest::formattedMessage() const
{
    return format(message, arguments);
}
