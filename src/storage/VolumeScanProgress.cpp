/*
 * Builds progress records and hands them to the controller on the main thread. The key-list and
 * subTask forms both end in the record form, which holds the caller until the work there is done.
 */
#include "VolumeScanProgress.h"

#include "ControllerServices.h"
#include "MainThreadDispatcher.h"

void VolumeScanProgress::send(std::initializer_list<std::pair<const std::string, Value>> keys)
{
    send(std::make_shared<Dict>(keys));
}

void VolumeScanProgress::send(const DictRef& record, const std::function<void()>& beforeShowing)
{
    performOnMainThread(
        [record, beforeShowing]() {
            if (beforeShowing)
                beforeShowing();
            // Read only once on the main thread; a null controller skips the showing, not
            // beforeShowing.
            if (ControllerServices* controller = appController)
                controller->updateVolumeScanProgress(record);
        },
        true);
}

void VolumeScanProgress::subTask(const std::string& remaining)
{
    send({{"Time Remaining For SubTask", remaining}, {"Progress Status", Value::boolean(true)}});
}
