<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>ComputerInfo</name>
    <message>
        <source>In order to obtain system information, you need to use administrator privileges!</source>
        <translation>获取系统信息需要使用管理员权限！</translation>
    </message>
</context>
<context>
    <name>QInstaller</name>
    <message>
        <source>Cannot remove file &quot;%1&quot;: %2</source>
        <translation>无法删除文件“%1”：%2</translation>
    </message>
    <message>
        <source>Cannot remove directory &quot;%1&quot;: error no: %2</source>
        <translation>无法删除目录“%1”：错误号 %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Cacel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Unable to create temporary execution program and generate report!</source>
        <translation>无法创建临时执行程序，未能生成报告！</translation>
    </message>
    <message>
        <source>Reporting program execution error. Permission problem may lead to program operation error.Do you want to run the reporting program again with administrator permission?</source>
        <translation>报告程序运行出错。权限问题可能导致程序运行出错。是否以管理员权限重新运行报告程序？</translation>
    </message>
    <message>
        <source>Can&apos;t run the escalation program with administrator privileges!</source>
        <translation>无法以管理员权限运行提权程序！</translation>
    </message>
    <message>
        <source>Reporting program execution error!</source>
        <translation>报告程序运行出错！</translation>
    </message>
</context>
<context>
    <name>UsageDataWidget</name>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Each event a program of this computer records is written as the JSON object the program makes; the library adds nothing to it. When a program starts recording, it also gathers a record of 25 facts: your user id, the machine UUID (also as CPUID and mainboard), the CPU&apos;s vendor, model and architecture, the graphics adapter, the distribution&apos;s name and version, the product&apos;s version, the IP and MAC address, a hash of the disks&apos; serial numbers and the screen size. The user name, OEM, memory, network operator and type, country, province and city stay empty.</source>
        <translation>本机程序记录的每个事件都按该程序生成的 JSON 对象原样写入，本库不添加任何内容。程序开始记录时，还会收集一份包含 25 项信息的记录：您的用户 ID、机器 UUID（同时作为 CPUID 和主板标识）、CPU 厂商、型号和架构、显卡、发行版名称和版本、产品版本、IP 和 MAC 地址、磁盘序列号的哈希值以及屏幕尺寸。用户名、OEM、内存、网络运营商和网络类型、国家、省份和城市均留空。</translation>
    </message>
    <message>
        <source>All of it stays on this computer, in your own files: the events in one folder a day below the store shown here, the CommonInfo file beside them, and the settings in ~/.halvora/tolvane.cfg. Nothing is sent anywhere.</source>
        <translation>所有这些都保存在本机您自己的文件中：事件按天存放在此处所示存储目录下的文件夹里，CommonInfo 文件在它们旁边，设置保存在 ~/.halvora/tolvane.cfg 中。不会发送到任何地方。</translation>
    </message>
    <message>
        <source>Your administrator has turned recording off for the whole computer (%1), so it cannot be turned on here.</source>
        <translation>管理员已为整台计算机关闭记录（%1），因此无法在此开启。</translation>
    </message>
    <message>
        <source>The environment variable %1 turns recording off for this program and the programs it starts, so it cannot be turned on here.</source>
        <translation>环境变量 %1 为本程序及其启动的程序关闭了记录，因此无法在此开启。</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>记录</translation>
    </message>
    <message>
        <source>Machine information</source>
        <translation>机器信息</translation>
    </message>
    <message>
        <source>Recorded events</source>
        <translation>已记录的事件</translation>
    </message>
    <message>
        <source>Record how I use the programs</source>
        <translation>记录我使用程序的情况</translation>
    </message>
    <message>
        <source>What is recorded</source>
        <translation>记录哪些内容</translation>
    </message>
    <message>
        <source>Recorded events on this computer</source>
        <translation>本机已记录的事件</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>文件夹：</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>大小：</translation>
    </message>
    <message>
        <source>Events:</source>
        <translation>事件数：</translation>
    </message>
    <message>
        <source>Days:</source>
        <translation>天数：</translation>
    </message>
    <message>
        <source>Size limit:</source>
        <translation>大小上限：</translation>
    </message>
    <message>
        <source>Kept for:</source>
        <translation>保留时长：</translation>
    </message>
    <message>
        <source>Largest event:</source>
        <translation>单个事件上限：</translation>
    </message>
    <message>
        <source>Delete all recorded events...</source>
        <translation>删除所有已记录的事件...</translation>
    </message>
    <message>
        <source>A change counts for the programs started after it; running programs keep recording as they started.</source>
        <translation>更改对之后启动的程序生效；正在运行的程序仍按启动时的设置记录。</translation>
    </message>
    <message>
        <source>The setting could not be saved: %1.</source>
        <translation>无法保存设置：%1。</translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation>%1 天</translation>
    </message>
    <message>
        <source>Reading...</source>
        <translation>正在读取...</translation>
    </message>
    <message>
        <source>Reading the recorded events...</source>
        <translation>正在读取已记录的事件...</translation>
    </message>
    <message>
        <source>Delete all recorded events</source>
        <translation>删除所有已记录的事件</translation>
    </message>
    <message>
        <source>Delete every recorded event of yours in %1? This cannot be undone.</source>
        <translation>要删除 %1 中您的所有已记录事件吗？此操作无法撤销。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Also clear the CommonInfo keys</source>
        <translation>同时清除 CommonInfo 中的键</translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation>正在删除...</translation>
    </message>
    <message>
        <source>Deleted %1 event files (%2) and %3 day folders.</source>
        <translation>已删除 %1 个事件文件（%2）和 %3 个日期文件夹。</translation>
    </message>
    <message>
        <source>Cleared the CommonInfo keys.</source>
        <translation>已清除 CommonInfo 中的键。</translation>
    </message>
    <message>
        <source>Left %1 entries in place that are not your events.</source>
        <translation>保留了 %1 个不属于您的事件的条目。</translation>
    </message>
    <message>
        <source>Could not delete %1 entries.</source>
        <translation>有 %1 个条目无法删除。</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Recording is off, so nothing about this computer is gathered. These are the fields a program fills in when recording is on.</source>
        <translation>记录已关闭，因此不会收集有关本机的任何信息。以下是开启记录时程序会填写的字段。</translation>
    </message>
    <message>
        <source>Gathering the information about this computer...</source>
        <translation>正在收集本机信息...</translation>
    </message>
    <message>
        <source>The record of this computer that programs recording here gather, as it reads now.</source>
        <translation>在本机记录的程序所收集的本机信息，按当前读取结果显示。</translation>
    </message>
    <message>
        <source>No events are recorded.</source>
        <translation>没有已记录的事件。</translation>
    </message>
    <message>
        <source>Choose a day to see its events.</source>
        <translation>选择一天以查看其事件。</translation>
    </message>
    <message>
        <source>Reading the events of %1...</source>
        <translation>正在读取 %1 的事件...</translation>
    </message>
    <message>
        <source>%1 events on %2.</source>
        <translation>%2 共有 %1 个事件。</translation>
    </message>
    <message>
        <source>This event file cannot be read.</source>
        <translation>无法读取此事件文件。</translation>
    </message>
    <message>
        <source>(cut: the file is larger than %1 bytes)</source>
        <translation>（已截断：文件大于 %1 字节）</translation>
    </message>
    <message>
        <source>Usage data</source>
        <translation>使用数据</translation>
    </message>
</context>
</TS>
