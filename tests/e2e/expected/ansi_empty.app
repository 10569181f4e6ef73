::::::::::::::::::::::: Z Y R  A P P L I C A T I O N :::::::::::::::::::::::::
Current Date: 07-04-1996

Handle: 
Real First & Last Name: 
Phone# AC/Voice/Data: 
What Is Your INET Address, If Any: 
When Would Be A Good Time To Call You: 
Time Spent Modeming: 
Current Occupation: 
..............................................................................
DOB: 
Sex: 
..............................................................................
Address: 
City: 
State: 
Zip: 
..............................................................................
What Are You Applying For: Ansi Artist
..............................................................................
******Use As Many Lines Necessary For The Rest Of The Questions Below.********
-Modem Type & Speed:



-Computer Type & Speed:



-Time Spent Computering:



..............................................................................
Boards You Are Currently On:



(Please List Atleast 3)
Users You Know:



..............................................................................
How Did You Here About ZYR:



Why Should We Let You In ZYR:



What Do You Have To Offer ZYR:



..............................................................................
-What Are Your Interests:



-What Are Your Characteristics:



..............................................................................
If The Answer Is Yes, Please State Their Name.
Do You Have Any Connections To A Software/Telecommunication/Federal Agency:




..............................................................................
-Miscellaneos Info You Would Like For Us To Know:  (5 Lines Max)





..............................................................................

