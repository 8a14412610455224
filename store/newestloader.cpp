/*
 * Turns a captured exception into text: AppError's own, another exception's what(), or a fixed
 * phrase.
 */
#include "store/newestloader.h"

QString LoadFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("未知的错误");
    }
}
