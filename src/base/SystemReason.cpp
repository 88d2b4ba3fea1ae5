/*
 * Turns an errno value or a standard error code into the Russian reason a user reads. A fixed
 * switch gives words to each errno value it lists, and any other value falls back to a numbered
 * phrase. An error code outside the errno categories falls back to its own message instead.
 */
#include "base/SystemReason.h"

#include <cerrno>

namespace venqor {

namespace {

// Returns nullptr for an unlisted value, which SystemReason takes as the cue for its fallback;
// each listed case returns a string literal, so no storage is owned.
const char* wordsFor(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return "нет такого файла или папки";
    case EACCES:
        return "нет доступа";
    case EPERM:
        return "операция не разрешена";
    case EISDIR:
        return "это папка";
    case ENOTDIR:
        return "часть пути не является папкой";
    case ENOSPC:
        return "на диске нет места";
    case EDQUOT:
        return "превышена квота диска";
    case EIO:
        return "ошибка ввода-вывода";
    case EROFS:
        return "файловая система только для чтения";
    case EEXIST:
        return "файл уже существует";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case ELOOP:
        return "слишком много символических ссылок";
    case EMFILE:
        return "программа открыла слишком много файлов";
    case ENFILE:
        return "в системе открыто слишком много файлов";
    case ENOMEM:
        return "недостаточно памяти";
    case EBUSY:
        return "устройство или ресурс занято";
    case ETXTBSY:
        return "файл занят";
    case EFBIG:
        return "файл слишком велик";
    case EINVAL:
        return "недопустимый аргумент";
    case ENXIO:
        return "нет такого устройства или адреса";
    case ENODEV:
        return "нет такого устройства";
    case EAGAIN:
        return "ресурс временно недоступен";
    case EINTR:
        return "вызов прерван";
    case EPIPE:
        return "канал закрыт";
    case ECONNREFUSED:
        return "в соединении отказано";
    case ECONNRESET:
        return "соединение разорвано";
    case ETIMEDOUT:
        return "время ожидания истекло";
    case EHOSTUNREACH:
        return "узел недоступен";
    case ENETUNREACH:
        return "сеть недоступна";
    case EBADF:
        return "неверный дескриптор файла";
    case ENOTEMPTY:
        return "папка не пуста";
    case EXDEV:
        return "ссылка между разными файловыми системами";
    case EMLINK:
        return "слишком много ссылок";
    case ESPIPE:
        return "недопустимое позиционирование";
    case EOVERFLOW:
        return "значение слишком велико";
    case ENOTSUP:
        return "операция не поддерживается";
    case ESTALE:
        return "устаревший дескриптор сетевого файла";
    default:
        return nullptr;
    }
}

} // namespace

std::string SystemReason(int errnoValue)
{
    if (const char* words = wordsFor(errnoValue))
        return words;
    // An unlisted value is shown by number, so 9999 gives «системная ошибка 9999».
    return "системная ошибка " + std::to_string(errnoValue);
}

std::string SystemReason(const std::error_code& error)
{
    // Both the generic and the system category carry errno values here, so both go through the
    // table; the values of any other category mean something else, so that category's own message
    // is used.
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return SystemReason(error.value());
    return error.message();
}

} // namespace venqor
