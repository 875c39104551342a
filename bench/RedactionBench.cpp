#include "BenchSmoke.h"

#include "base/Redaction.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

// Masking of texts built to make a careless rule search again from every character: each case is measured at
// growing sizes, and the fitted complexity the library prints beside them (expected: N) shows whether the time grows
// with the text or faster. Ordinary terminal output of the same sizes is the baseline.
namespace {
using namespace Qt::StringLiterals;

QString repeatedTo(const QString& unit, qsizetype size)
{
    return unit.repeated(size / unit.size() + 1).left(size);
}

// Base64 characters in a fixed scramble, so no rule sees a repeating pattern it could skip.
QString base64Run(qsizetype size)
{
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"_s;
    QString out;
    out.reserve(size);
    quint32 seed = 1;
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out += alphabet.at((seed >> 8) % alphabet.size());
    }
    return out;
}

void measure(benchmark::State& state, const std::function<QString(qsizetype)>& make)
{
    const QString text = make(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Redaction::mask(text));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}

void registerCase(const char* name, std::function<QString(qsizetype)> make)
{
    benchmark::RegisterBenchmark(name, [make](benchmark::State& state) { measure(state, make); })
        ->RangeMultiplier(4)
        ->Range(BenchSmoke::scaled<int64_t>(4096, 256), BenchSmoke::scaled<int64_t>(262144, 1024))
        ->Unit(benchmark::kMillisecond)
        ->Complexity()
        ->Iterations(BenchSmoke::iterations(3));
}

void registerCases()
{
    registerCase("ordinaryOutput", [](qsizetype size) {
        return repeatedTo(u"-rw-r--r-- 1 remy remy  102 Dec 15 10:00 id_ed25519.pub\nadded 250 packages in 5s\n"_s,
                          size);
    });
    registerCase("colonRun", [](qsizetype size) { return repeatedTo(u"a:"_s, size); });
    registerCase("equalsRun", [](qsizetype size) { return repeatedTo(u"a="_s, size); });
    registerCase("secretNameRun", [](qsizetype size) { return repeatedTo(u"token=f("_s, size); });
    registerCase("unbrokenBase64", [](qsizetype size) { return base64Run(size); });
    registerCase("base64Rows", [](qsizetype size) {
        QString text;
        while (text.size() < size)
            text += base64Run(76) + u'\n';
        return text.left(size);
    });
    registerCase("paddingRun", [](qsizetype size) { return repeatedTo(u"="_s, size); });
    registerCase("quoteRun", [](qsizetype size) { return repeatedTo(u"\"'"_s, size); });
    registerCase("passwordQuoteRun", [](qsizetype size) { return repeatedTo(u"password=\""_s, size); });
    registerCase("addressRun", [](qsizetype size) { return repeatedTo(u"x://a:a"_s, size); });
    registerCase("headerRun", [](qsizetype size) { return repeatedTo(u"Authorization: "_s, size); });
    registerCase("commandRun", [](qsizetype size) { return repeatedTo(u"mysql -u "_s, size); });
    registerCase("tokenPrefixRun", [](qsizetype size) { return repeatedTo(u"eyJab.sk-"_s, size); });
    registerCase("armourRun", [](qsizetype size) { return repeatedTo(u"-----BEGIN PRIVATE "_s, size); });
    registerCase("escapedRun", [](qsizetype size) { return repeatedTo(u"\\\"password\\\":"_s, size); });
    registerCase("elementRun", [](qsizetype size) { return repeatedTo(u"<password>a"_s, size); });
    registerCase("hashRun", [](qsizetype size) { return repeatedTo(u"$6$a$"_s, size); });
    registerCase("connectionRun", [](qsizetype size) { return repeatedTo(u"scott/tiger"_s, size); });
    registerCase("quotedCommandRun", [](qsizetype size) { return repeatedTo(u"'-u a -p \" "_s, size); });
    registerCase("configSetRun", [](qsizetype size) { return repeatedTo(u"config set password "_s, size); });
    registerCase("cookieRun", [](qsizetype size) { return repeatedTo(u"Cookie: sid=a; "_s, size); });
    registerCase("pipedPasswordRun", [](qsizetype size) { return repeatedTo(u"echo a|sudo -S "_s, size); });
    registerCase("followingLinesRun", [](qsizetype size) { return repeatedTo(u"$ printenv TOKEN A\n"_s, size); });
    registerCase("heredocRun", [](qsizetype size) { return repeatedTo(u"cat <<E | chpasswd\n"_s, size); });
    registerCase("positionalRun", [](qsizetype size) { return repeatedTo(u"Ran: openssl passwd a "_s, size); });
    registerCase("expectRun",
                 [](qsizetype size) { return u"expect \"assword:\"\n"_s + repeatedTo(u";send {"_s, size); });
    registerCase("requotedRun", [](qsizetype size) { return repeatedTo(u"'sshpass -p '\\''"_s, size); });
    registerCase("passCountRun", [](qsizetype size) { return repeatedTo(u"pass: 1, "_s, size); });
}
} // namespace

int main(int argc, char** argv)
{
    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
