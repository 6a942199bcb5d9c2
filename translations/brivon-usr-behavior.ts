<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>ComputerInfo</name>
    <message>
        <source>In order to obtain system information, you need to use administrator privileges!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QInstaller</name>
    <message>
        <source>Cannot remove file &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot remove directory &quot;%1&quot;: error no: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cacel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create temporary execution program and generate report!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reporting program execution error. Permission problem may lead to program operation error.Do you want to run the reporting program again with administrator permission?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t run the escalation program with administrator privileges!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reporting program execution error!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
