::::::::::::::::::::::: Z Y R  A P P L I C A T I O N :::::::::::::::::::::::::
Current Date: 07-04-1996

Handle: Kelmor
Real First & Last Name: Smith, John
Phone# AC/Voice/Data:   (555) 123-4567, 555-7654  
What Is Your INET Address, If Any: kelmor@cinder.vault  
When Would Be A Good Time To Call You: after 6pm
Time Spent Modeming: 
Current Occupation: 
..............................................................................
DOB: 999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999
Sex: M
..............................................................................
Address: 12 Ember Lane
City: Springfield
State: IL
Zip: 62701
..............................................................................
What Are You Applying For: Inet Courier
..............................................................................
******Use As Many Lines Necessary For The Rest Of The Questions Below.********
-Modem Type & Speed:
USR Courier 28.8
V.34, V.42bis

-Computer Type & Speed:
486DX2/66 8 megs


-Time Spent Computering:



..............................................................................
Boards You Are Currently On:
Cinder Vault
The Forge
Night Owl BBS
(Please List Atleast 3)
Users You Know:
Vell Orrin


..............................................................................
How Did You Here About ZYR:
a friend: "go apply"


Why Should We Let You In ZYR:



What Do You Have To Offer ZYR:



..............................................................................
-What Are Your Interests:
ANSI art
trackers
demos
-What Are Your Characteristics:



..............................................................................
If The Answer Is Yes, Please State Their Name.
Do You Have Any Connections To A Software/Telecommunication/Federal Agency:
No



..............................................................................
-Miscellaneos Info You Would Like For Us To Know:  (5 Lines Max)
Caf‚ crŠme



5'11" tall
..............................................................................

