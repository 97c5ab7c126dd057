<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ClashQuestion</name>
    <message numerus="yes">
        <source>Replace %n item(s) on the server?</source>
        <translation>
            <numerusform>Replace %n item on the server?</numerusform>
            <numerusform>Replace %n items on the server?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Items with the same names are already in this folder, and %n file(s) inside the folders have the same name as yours. Replace overwrites them; Skip Existing only adds what isn&apos;t there yet. Replacing can&apos;t be undone.</source>
        <translation>
            <numerusform>Items with the same names are already in this folder, and one file inside the folders has the same name as yours. Replace overwrites it; Skip Existing only adds what isn&apos;t there yet. Replacing can&apos;t be undone.</numerusform>
            <numerusform>Items with the same names are already in this folder, and %n files inside the folders have the same name as yours. Replace overwrites them; Skip Existing only adds what isn&apos;t there yet. Replacing can&apos;t be undone.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileBrowser</name>
    <message numerus="yes">
        <source>%n item(s) in “%1” can&apos;t be shown.</source>
        <translation>
            <numerusform>%n item in “%1” can&apos;t be shown.</numerusform>
            <numerusform>%n items in “%1” can&apos;t be shown.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FilePanel</name>
    <message numerus="yes">
        <source>%n transfer(s) waiting or going</source>
        <translation>
            <numerusform>%n transfer waiting or going</numerusform>
            <numerusform>%n transfers waiting or going</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n transfer(s) stopped</source>
        <translation>
            <numerusform>%n transfer stopped</numerusform>
            <numerusform>%n transfers stopped</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>GeneralPane</name>
    <message numerus="yes">
        <source>Every %n seconds</source>
        <translation>
            <numerusform>Every %n second</numerusform>
            <numerusform>Every %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n lines</source>
        <translation>
            <numerusform>%n line</numerusform>
            <numerusform>%n lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation>
            <numerusform>%n second</numerusform>
            <numerusform>%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n times</source>
        <translation>
            <numerusform>%n time</numerusform>
            <numerusform>%n times</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HostStore</name>
    <message numerus="yes">
        <source>Delete %n Servers</source>
        <translation>
            <numerusform>Delete %n Server</numerusform>
            <numerusform>Delete %n Servers</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IntroContent</name>
    <message numerus="yes">
        <source>%n server(s) from ~/.ssh/config</source>
        <translation>
            <numerusform>%n server from ~/.ssh/config</numerusform>
            <numerusform>%n servers from ~/.ssh/config</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n server(s) found</source>
        <translation>
            <numerusform>%n server found</numerusform>
            <numerusform>%n servers found</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MenuFileActions</name>
    <message numerus="yes">
        <source>Imported %n server(s). Existing servers with the same ID were updated.</source>
        <translation>
            <numerusform>Imported %n server. Existing servers with the same ID were updated.</numerusform>
            <numerusform>Imported %n servers. Existing servers with the same ID were updated.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported %n server(s) from ~/.ssh/config.</source>
        <translation>
            <numerusform>Imported %n server from ~/.ssh/config.</numerusform>
            <numerusform>Imported %n servers from ~/.ssh/config.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PanelRequests</name>
    <message numerus="yes">
        <source>Delete %n item(s) from the server?</source>
        <translation>
            <numerusform>Delete %n item from the server?</numerusform>
            <numerusform>Delete %n items from the server?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PasteText</name>
    <message numerus="yes">
        <source>%n terminals</source>
        <translation>
            <numerusform>%n terminal</numerusform>
            <numerusform>%n terminals</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Paste %n lines into %1?</source>
        <translation>
            <numerusform>Paste %n line into %1?</numerusform>
            <numerusform>Paste %n lines into %1?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PermissionsSheet</name>
    <message numerus="yes">
        <source>Permissions of %n items</source>
        <translation>
            <numerusform>Permissions of %n item</numerusform>
            <numerusform>Permissions of %n items</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>QuitQuestions</name>
    <message numerus="yes">
        <source>%n files have changes that aren&apos;t saved.</source>
        <translation>
            <numerusform>%n file has changes that aren&apos;t saved.</numerusform>
            <numerusform>%n files have changes that aren&apos;t saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n terminals are still open.</source>
        <translation>
            <numerusform>%n terminal is still open.</numerusform>
            <numerusform>%n terminals are still open.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RelativeDate</name>
    <message numerus="yes">
        <source>%n second(s) ago</source>
        <translation>
            <numerusform>%n second ago</numerusform>
            <numerusform>%n seconds ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n second(s)</source>
        <translation>
            <numerusform>in %n second</numerusform>
            <numerusform>in %n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minute(s) ago</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n minute(s)</source>
        <translation>
            <numerusform>in %n minute</numerusform>
            <numerusform>in %n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hour(s) ago</source>
        <translation>
            <numerusform>%n hour ago</numerusform>
            <numerusform>%n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n hour(s)</source>
        <translation>
            <numerusform>in %n hour</numerusform>
            <numerusform>in %n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) ago</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n day(s)</source>
        <translation>
            <numerusform>in %n day</numerusform>
            <numerusform>in %n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n week(s) ago</source>
        <translation>
            <numerusform>%n week ago</numerusform>
            <numerusform>%n weeks ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n week(s)</source>
        <translation>
            <numerusform>in %n week</numerusform>
            <numerusform>in %n weeks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n month(s) ago</source>
        <translation>
            <numerusform>%n month ago</numerusform>
            <numerusform>%n months ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n month(s)</source>
        <translation>
            <numerusform>in %n month</numerusform>
            <numerusform>in %n months</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n year(s) ago</source>
        <translation>
            <numerusform>%n year ago</numerusform>
            <numerusform>%n years ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n year(s)</source>
        <translation>
            <numerusform>in %n year</numerusform>
            <numerusform>in %n years</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncBatches</name>
    <message numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncRefusals</name>
    <message numerus="yes">
        <source>%n item(s): %1</source>
        <translation>
            <numerusform>%n item: %1</numerusform>
            <numerusform>%n items: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quillmere left out %n more item(s).</source>
        <translation>
            <numerusform>Quillmere left out %n more item.</numerusform>
            <numerusform>Quillmere left out %n more items.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message numerus="yes">
        <source>The update server did not answer within %n seconds.</source>
        <translation>
            <numerusform>The update server did not answer within %n second.</numerusform>
            <numerusform>The update server did not answer within %n seconds.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UploadLines</name>
    <message numerus="yes">
        <source>%n more item(s) were left out.</source>
        <translation>
            <numerusform>%n more item was left out.</numerusform>
            <numerusform>%n more items were left out.</numerusform>
        </translation>
    </message>
</context>
</TS>
