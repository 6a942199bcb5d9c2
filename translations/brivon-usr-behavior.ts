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
<context>
    <name>UsageDataWidget</name>
    <message>
        <source>Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each event a program of this computer records is written as the JSON object the program makes; the library adds nothing to it. When a program starts recording, it also gathers a record of 25 facts: your user id, the machine UUID (also as CPUID and mainboard), the CPU&apos;s vendor, model and architecture, the graphics adapter, the distribution&apos;s name and version, the product&apos;s version, the IP and MAC address, a hash of the disks&apos; serial numbers and the screen size. The user name, OEM, memory, network operator and type, country, province and city stay empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All of it stays on this computer, in your own files: the events in one folder a day below the store shown here, the CommonInfo file beside them, and the settings in ~/.halvora/tolvane.cfg. Nothing is sent anywhere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your administrator has turned recording off for the whole computer (%1), so it cannot be turned on here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The environment variable %1 turns recording off for this program and the programs it starts, so it cannot be turned on here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Machine information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recorded events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record how I use the programs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What is recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recorded events on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Days:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size limit:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept for:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Largest event:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete all recorded events...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A change counts for the programs started after it; running programs keep recording as they started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The setting could not be saved: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the recorded events...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete all recorded events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete every recorded event of yours in %1? This cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also clear the CommonInfo keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted %1 event files (%2) and %3 day folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleared the CommonInfo keys.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left %1 entries in place that are not your events.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not delete %1 entries.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording is off, so nothing about this computer is gathered. These are the fields a program fills in when recording is on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gathering the information about this computer...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The record of this computer that programs recording here gather, as it reads now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No events are recorded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a day to see its events.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the events of %1...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 events on %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This event file cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(cut: the file is larger than %1 bytes)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
