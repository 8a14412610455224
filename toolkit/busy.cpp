#include "toolkit/busy.h"

#include "store/error.h"
#include "toolkit/prompts.h"

#include <exception>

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
