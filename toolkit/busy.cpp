/*
 * Runs long work under the busy state, and runs user actions with their errors shown in an error
 * box.
 */
#include "toolkit/busy.h"

#include "store/error.h"
#include "toolkit/prompts.h"

#include <exception>

void RunBusy(BusyHost& host, int maximum, const std::function<void(const Progress&)>& work) {
    // The scope ends the busy state even when the work throws; the exception still leaves RunBusy.
    BusyScope busy(host, maximum);
    busy.run(work);
}

bool RunGuarded(Prompts& prompts, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const AppError& e) {
        prompts.error(e.text());
    } catch (const std::exception& e) {
        prompts.error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
