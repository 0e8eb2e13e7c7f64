#include "model/RemoteMachine.h"

#include "core/SystemLog.h"
#include "model/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace trovimo {
namespace {

const RemoteMachine nas{QStringLiteral("NAS"), QStringLiteral("http://nas.local:9100/metrics"), {}};

TEST(RemoteMachine, OnlyHttpUrlsWithoutSecretsAndPlainNamesAreListed) {
    const auto with = [](const char* name, const char* url, const char* file = "") {
        return RemoteMachine{QString::fromUtf8(name), QString::fromUtf8(url),
                             QString::fromUtf8(file)};
    };
    const std::tuple<RemoteMachine, bool> cases[] = {
        {nas, true},
        {with("ビルド機", "https://[fd00::5]:9100/metrics?x=1", "/home/ada/.config/nas.token"),
         true},
        {with("NAS", "HTTP://nas.local/metrics"), true},
        {with("NAS", "http://ada:secret@nas.local:9100/metrics"), false},
        {with("NAS", "http://ada@nas.local:9100/metrics"), false},
        {with("NAS", "http://nas.local:9100/metrics#frag"), false},
        {with("NAS", "ftp://nas.local/metrics"), false},
        {with("NAS", "file:///etc/passwd"), false},
        {with("NAS", "javascript:alert(1)"), false},
        {with("NAS", "http:///metrics"), false},
        {with("NAS", "http://nas.local:0/metrics"), false},
        {with("NAS", "/metrics"), false},
        {with("NAS", "http://nas.local/metrics", "relative/token"), false},
        {with("NAS", "http://nas.local/metrics", "/tmp/a\nb"), false},
        {with("", "http://nas.local/metrics"), false},
        {with(" NAS", "http://nas.local/metrics"), false},
        {with("NAS\u202e", "http://nas.local/metrics"), false},
        {with("a\tb", "http://nas.local/metrics"), false},
        {with("このマシン", "http://nas.local/metrics"), false},
        {with(std::string(65, 'n').c_str(), "http://nas.local/metrics"), false},
    };
    for (const auto& [machine, listed] : cases) {
        EXPECT_EQ(!remoteMachineProblem(machine), listed)
            << machine.name.toStdString() << " " << machine.url.toStdString();
    }
}

class RemoteMachineSettingsTest : public ::testing::Test {
protected:
    RemoteMachineSettingsTest() {
        setSystemLogSink([this](const QString& line) { log_.append(line); });
    }
    ~RemoteMachineSettingsTest() override { setSystemLogSink({}); }
    QString path() const { return dir_.path() + QStringLiteral("/Trovimo.conf"); }

    QTemporaryDir dir_;
    QStringList log_;
};

TEST_F(RemoteMachineSettingsTest, TheListIsKeptInOrderWithoutSecrets) {
    const RemoteMachine build{QStringLiteral("build box"), QStringLiteral("https://build:9100/m"),
                              QStringLiteral("/home/ada/build.token")};
    {
        SettingsStore settings(path());
        EXPECT_TRUE(writeRemoteMachines(settings, {build, nas}));
        // Refused whole: the list stays as it was.
        EXPECT_FALSE(writeRemoteMachines(settings, {nas, nas}));
        EXPECT_FALSE(writeRemoteMachines(
            settings, {RemoteMachine{QStringLiteral("x"), QStringLiteral("http://u:p@x/"), {}}}));
    }
    SettingsStore reopened(path());
    EXPECT_EQ(readRemoteMachines(reopened), (QList<RemoteMachine>{build, nas}));
    EXPECT_TRUE(writeRemoteMachines(reopened, {nas}));
    EXPECT_EQ(readRemoteMachines(SettingsStore(path())), QList<RemoteMachine>{nas});
    EXPECT_TRUE(log_.isEmpty());
}

// A hand-edited or hostile file: every entry that fails is left out with a line, the rest read.
TEST_F(RemoteMachineSettingsTest, HostileEntriesAreLeftOutOneByOne) {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[machines]\nsize=1000000000\n"
               "1\\name=NAS\n1\\url=http://nas.local:9100/metrics\n"
               "2\\name=NAS\n2\\url=http://other:9100/metrics\n"
               "3\\name=Leak\n3\\url=http://root:hunter2@host:9100/metrics\n"
               "4\\name=Local\n4\\url=file:///etc/shadow\n"
               "5\\url=http://nameless/metrics\n"
               "6\\name=@ByteArray(\\xff\\0)\n6\\url=http://bytes/metrics\n"
               "7\\name=Box\n7\\url=https://box/metrics\n7\\credentialFile=/home/ada/box.token\n");
    file.close();
    const SettingsStore settings(path());
    const QList<RemoteMachine> machines = readRemoteMachines(settings);
    ASSERT_EQ(machines.size(), 2);
    EXPECT_EQ(machines[0], nas);
    EXPECT_EQ(machines[1].name, QStringLiteral("Box"));
    EXPECT_EQ(log_.size(), 5); // entries 2 to 6
}

} // namespace
} // namespace trovimo
