// Reads the built exe's version resource back through the platform's version API, as the
// file's properties read it, and checks its fixed fields, its translation and its strings.
// Prints what it read: the fixed versions and each string.
// Usage: VersionInfo PATH/TO/Quorvale.exe MAJOR MINOR PATCH VERSIONTEXT (the project's version)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Value 0: the project's version text, given on the command line.
struct ExpectedString {
    const char* Name;
    const char* Value;
};

// CheckStrings looks up each row in the string block and compares the whole value. A row with
// Value 0 takes its text from the command line, so a new version needs no edit here.
static const ExpectedString ExpectedStrings[] = {
    {"FileDescription", "Quorvale"},
    {"ProductName", "Quorvale"},
    {"FileVersion", 0},
    {"ProductVersion", 0},
    {"OriginalFilename", "Quorvale.exe"},
    {"InternalName", "Quorvale.exe"},
    {"LegalCopyright", "Copyright (c) 2026 the founders of Quorvale"},
};

// Strings that the resource must not carry: there is no company.
static const char* const AbsentStrings[] = {"CompanyName"};

// The one block of strings: English (United States), 0x0409, in Unicode, codepage 1200.
static const char StringBlock[] = "\\StringFileInfo\\040904B0\\";
// The language and codepage must agree with the eight hex digits in StringBlock: 0409 is the
// language and 04B0 is 1200. A change to one needs the same change in the other, or the string
// lookups and the translation check disagree.
static const UINT ExpectedLanguage = 0x0409;
static const UINT ExpectedCodepage = 1200;

struct FixedField {
    const char* Name;
    DWORD Actual;
    DWORD Expected;
    const char* Meaning;
};

// Counts failed checks over the whole run. CheckFile turns it into the exit status after the last
// check, so one failure does not hide the next.
static int32_t Failures = 0;

static void Fail(const char* text)
{
    std::printf("FAIL %s\n", text);
    Failures++;
}

static void CheckFixedFields(const VS_FIXEDFILEINFO& info, DWORD major, DWORD minor, DWORD patch)
{
    // A version of three parts is 0 in the fourth, the low half of the low word.
    const DWORD versionMs = major << 16 | minor;
    // For version 1.2.3 versionMs is 0x00010002 and versionLs is 0x00030000. Each part must stay
    // below 65536, since a larger minor number would spill into the major half.
    const DWORD versionLs = patch << 16;
    std::printf("read: file version %lu.%lu.%lu.%lu, product version %lu.%lu.%lu.%lu\n", info.dwFileVersionMS >> 16,
                info.dwFileVersionMS & 0xFFFF, info.dwFileVersionLS >> 16, info.dwFileVersionLS & 0xFFFF,
                info.dwProductVersionMS >> 16, info.dwProductVersionMS & 0xFFFF, info.dwProductVersionLS >> 16,
                info.dwProductVersionLS & 0xFFFF);
    const FixedField fields[] = {
        {"dwSignature", info.dwSignature, 0xFEEF04BD, "the signature of VS_FIXEDFILEINFO"},
        {"dwStrucVersion", info.dwStrucVersion, 0x00010000, "version 1.0 of the structure"},
        {"dwFileVersionMS", info.dwFileVersionMS, versionMs, "the project's major and minor version"},
        {"dwFileVersionLS", info.dwFileVersionLS, versionLs, "the project's patch version, then 0"},
        {"dwProductVersionMS", info.dwProductVersionMS, versionMs, "the project's major and minor version"},
        {"dwProductVersionLS", info.dwProductVersionLS, versionLs, "the project's patch version, then 0"},
        {"dwFileFlagsMask", info.dwFileFlagsMask, 0x0000003F, "VS_FFI_FILEFLAGSMASK"},
        {"dwFileFlags", info.dwFileFlags, 0, "no flag: a release build"},
        {"dwFileOS", info.dwFileOS, 0x00040004, "VOS_NT_WINDOWS32"},
        {"dwFileType", info.dwFileType, 1, "VFT_APP"},
        {"dwFileSubtype", info.dwFileSubtype, 0, "VFT2_UNKNOWN"},
        {"dwFileDateMS", info.dwFileDateMS, 0, "no date"},
        {"dwFileDateLS", info.dwFileDateLS, 0, "no date"},
    };
    for (const FixedField& field : fields) {
        if (field.Actual != field.Expected) {
            char text[200];
            std::snprintf(text, sizeof text, "%s is 0x%08lX, not 0x%08lX (%s)", field.Name, field.Actual,
                          field.Expected, field.Meaning);
            Fail(text);
        }
    }
}

static void CheckTranslation(const void* block)
{
    void* value = 0;
    UINT length = 0;
    if (!VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &length)) {
        Fail("no \\VarFileInfo\\Translation");
        return;
    }
    // Pairs of WORDs, language then codepage; exactly one pair.
    const WORD* pairs = static_cast<const WORD*>(value);
    char text[200];
    // A wrong length is reported but does not end the check: with 8 bytes the first pair is still
    // compared below, while with fewer than 4 bytes the next condition keeps pairs from being read
    // past the value.
    if (length != 2 * sizeof(WORD)) {
        std::snprintf(text, sizeof text, "Translation is %u bytes, not %u (one language and codepage)", length,
                      static_cast<UINT>(2 * sizeof(WORD)));
        Fail(text);
    }
    if (length >= 2 * sizeof(WORD) && (pairs[0] != ExpectedLanguage || pairs[1] != ExpectedCodepage)) {
        std::snprintf(text, sizeof text, "Translation is 0x%04X,%u, not 0x%04X,%u", pairs[0], pairs[1],
                      ExpectedLanguage, ExpectedCodepage);
        Fail(text);
    }
}

static void CheckStrings(const void* block, const char* versionText)
{
    char path[160];
    char text[400];
    for (const ExpectedString& expected : ExpectedStrings) {
        const char* wanted = expected.Value != 0 ? expected.Value : versionText;
        // The name is appended to the block's path, so FileVersion gives
        // \StringFileInfo\040904B0\FileVersion.
        std::snprintf(path, sizeof path, "%s%s", StringBlock, expected.Name);
        void* value = 0;
        UINT length = 0;
        if (!VerQueryValueA(block, path, &value, &length)) {
            std::snprintf(text, sizeof text, "no %s (wanted \"%s\")", path, wanted);
            Fail(text);
            // After a failed lookup value holds no string, so the print and the strcmp below must
            // be skipped.
            continue;
        }
        std::printf("read: %s \"%s\"\n", expected.Name, static_cast<const char*>(value));
        if (std::strcmp(static_cast<const char*>(value), wanted) != 0) {
            std::snprintf(text, sizeof text, "%s is \"%s\", not \"%s\"", path, static_cast<const char*>(value), wanted);
            Fail(text);
        }
    }
    // Here a successful lookup is the failure: a name found in the block is reported, even with an
    // empty value.
    for (const char* name : AbsentStrings) {
        std::snprintf(path, sizeof path, "%s%s", StringBlock, name);
        void* value = 0;
        UINT length = 0;
        if (VerQueryValueA(block, path, &value, &length)) {
            std::snprintf(text, sizeof text, "%s is present (\"%s\"), and should not be", path,
                          static_cast<const char*>(value));
            Fail(text);
        }
    }
}

static int32_t CheckFile(const char* file, DWORD major, DWORD minor, DWORD patch, const char* versionText)
{
    DWORD handle = 0xdeadbeef;
    // The error number is set beforehand so that the message below can show whether the call set
    // one of its own: 3735928559 would mean that it did not.
    SetLastError(0xdeadbeef);
    DWORD size = GetFileVersionInfoSizeA(file, &handle);
    if (size == 0) {
        std::printf("FAIL %s has no version resource: GetFileVersionInfoSizeA failed, error %lu\n", file,
                    GetLastError());
        return 1;
    }
    void* block = std::malloc(size);
    // The platform ignores the handle argument, so 0 is passed. If malloc fails, the short circuit
    // skips the call, and free below accepts the null pointer.
    if (block == 0 || !GetFileVersionInfoA(file, 0, size, block)) {
        std::printf("FAIL GetFileVersionInfoA of %lu bytes failed, error %lu\n", size, GetLastError());
        std::free(block);
        return 1;
    }
    void* value = 0;
    UINT length = 0;
    // The length is tested before the cast, so a value shorter than the structure is not read as
    // one. A failure here does not stop the translation and string checks.
    if (!VerQueryValueA(block, "\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
        Fail("no VS_FIXEDFILEINFO at \\");
    else
        CheckFixedFields(*static_cast<const VS_FIXEDFILEINFO*>(value), major, minor, patch);
    CheckTranslation(block);
    CheckStrings(block, versionText);
    // The values that VerQueryValueA returned point into block, so it is freed after the last
    // check has used them.
    std::free(block);
    return Failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: VersionInfo PATH/TO/Quorvale.exe MAJOR MINOR PATCH VERSIONTEXT\n");
        return 2;
    }
    // The three numbers are read in base 10, and text without leading digits becomes 0.
    // VERSIONTEXT is compared as it stands and is not derived from the numbers, so both must
    // describe the same version.
    int32_t status = CheckFile(argv[1], std::strtoul(argv[2], 0, 10), std::strtoul(argv[3], 0, 10),
                               std::strtoul(argv[4], 0, 10), argv[5]);
    if (status == 0)
        std::printf("ok: the version resource of %s, version %s\n", argv[1], argv[5]);
    return status;
}
