/*
 * Records each alert before choosing its answer, so alerts answered by the default 0 are kept too.
 */
#include "ScriptedAlerts.h"

int ScriptedAlerts::runModal(const std::string& title, const std::string& text, const std::vector<std::string>& buttons)
{
    shown.push_back({title, text, buttons});
    if (answers_.empty())
        return 0;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}
