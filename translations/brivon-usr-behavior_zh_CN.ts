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
</TS>
