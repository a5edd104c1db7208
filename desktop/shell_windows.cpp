// The desktop's services on Windows: ShellExecuteEx for documents, CreateProcess for programs.
// Both called directly rather than through Qt, whose Windows process start reports only that it
// failed, not why, and whose document opening depends on the platform plugin in use.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>  // the list of xdg-open's runs, empty here
#include <string>
#include <system_error>

#include "shell.h"

namespace desktop {
namespace {

// The reasons a user meets most, in the same words as on other systems; the rest in Windows'
// own words, with the file's name where the text has a place for it.
QString Reason(DWORD error, const QString& file) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return QString::fromStdString(
                std::make_error_code(std::errc::no_such_file_or_directory).message());
        case ERROR_ACCESS_DENIED:
            return QString::fromStdString(
                std::make_error_code(std::errc::permission_denied).message());
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
            return QString::fromStdString(
                std::make_error_code(std::errc::executable_format_error).message());
        case ERROR_NO_ASSOCIATION:
            return QStringLiteral("The desktop has no program that could open it");
        default:
            break;
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(length))
                                : QStringLiteral("Windows error %1").arg(error);
    LocalFree(text);
    reason = reason.trimmed();
    if (reason.endsWith(u'.')) {
        reason.chop(1);
    }
    return reason.replace(QStringLiteral("%1"), QFileInfo(file).fileName());
}

// One argument as the C runtime and CommandLineToArgvW read it back: in quotes when it holds a
// blank, a tab or a quote, each quote escaped, and the backslashes before a quote or before the
// closing quote doubled.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    for (auto at = argument.begin();; ++at) {
        std::size_t backslashes = 0;
        while (at != argument.end() && *at == L'\\') {
            ++at;
            ++backslashes;
        }
        if (at == argument.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*at == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted.push_back(*at);
    }
    quoted.push_back(L'"');
    return quoted;
}

}  // namespace

DesktopShell::DesktopShell() = default;
DesktopShell::~DesktopShell() = default;

std::optional<QString> DesktopShell::openWithDesktop(const QString& absolutePath,
                                                     const LateFailure&) {
    // ShellExecuteEx answers at once, also when no program is associated: nothing comes later.
    const std::wstring file = QDir::toNativeSeparators(absolutePath).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The shell's extensions are COM objects; the window's thread already has COM, the tests'
    // may not.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const bool opened = ShellExecuteExW(&info) != FALSE;
    DWORD error = GetLastError();
    // Without a program for its type a document is run as a program itself (wine does that);
    // for a photo that means the same as no association.
    if (error == ERROR_BAD_EXE_FORMAT) {
        error = ERROR_NO_ASSOCIATION;
    }
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    if (!opened) {
        return Reason(error, absolutePath);
    }
    return std::nullopt;
}

std::optional<QString> DesktopShell::startProgram(const QString& program,
                                                  const QStringList& arguments) {
    const QString native = QDir::toNativeSeparators(program);
    // Windows starts a batch file through the command interpreter, which would read the
    // arguments (a photo's name with "&" or "%" in it) as commands of its own.
    const QString suffix = QFileInfo(native).suffix();
    if (suffix.compare(QStringLiteral("bat"), Qt::CaseInsensitive) == 0 ||
        suffix.compare(QStringLiteral("cmd"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral(
            "A batch file would hand the photo's name to the command interpreter; choose the "
            "program itself");
    }
    const std::wstring application = native.toStdWString();
    std::wstring commandLine = Quoted(application);
    for (const QString& argument : arguments) {
        commandLine += L' ';
        commandLine += Quoted(argument.toStdWString());
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // The program named exactly, never looked up on the search path; no handle of this program
    // is inherited; and the process is not waited for.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                        &startup, &started)) {
        return Reason(GetLastError(), native);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return std::nullopt;
}

}  // namespace desktop
